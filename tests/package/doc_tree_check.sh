#!/bin/sh
# The installed documents under DOC (share/doc/qordd): every text larger than 4 KB
# compressed (Debian's policy, 12.3), the README at the top with docs/ beside it, and
# every relative link of every text, compressed or not, naming a file that is there.
# Plain sh, as a fresh Debian runs it. Usage: doc_tree_check.sh DOC
doc=$1
status=0
[ -f "$doc/README.md.gz" ] && [ -f "$doc/docs/json.md.gz" ] && [ -f "$doc/docs/view.png" ] || {
  echo "no README.md.gz, docs/json.md.gz and docs/view.png in $doc: $(cd "$doc" && find . -type f | head -5 | xargs)"
  status=1
}
big=$(find "$doc" -type f -size +4k ! -name '*.gz' ! -name '*.png' ! -path '*/examples/*')
[ -z "$big" ] || {
  echo "larger than 4 KB and not compressed: $big"
  status=1
}
for file in $(find "$doc" -type f \( -name '*.md' -o -name '*.md.gz' \)); do
  dir=$(dirname "$file")
  for link in $(gzip -cdf "$file" | grep -o '](\([^)#: ]*\)[)#]' | sed -e 's/^](//' -e 's/.$//' | sort -u); do
    [ -e "$dir/$link" ] || {
      echo "${file#"$doc"/} links $link, which is not installed"
      status=1
    }
  done
done
exit $status
