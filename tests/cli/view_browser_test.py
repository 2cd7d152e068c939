#!/usr/bin/env python3
"""The record viewer page in a real browser: headless chromium, driven through
chromedriver, opens the page of the built-in scenario's log and is checked by its DOM.

Usage: view_browser_test.py QORDD WORK_DIR
Where chromium, chromedriver or selenium cannot be had, says so and exits 77, which
ctest counts as skipped."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# Debian's python3-selenium is installed for Debian's python; another python found
# first on PATH would not see it.
SYSTEM_PYTHON = "/usr/bin/python3"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
    from selenium.common.exceptions import TimeoutException
except ImportError:
    if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.path.exists(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
    print("skipped: python3-selenium is not installed (scripts/setup.sh installs it)")
    sys.exit(SKIP)

# The regions of the work area, in the order they lie, as the map must draw them.
REGIONS = ["header", "probable_causes", "user_causes", "install_causes", "failure_causes", "subvector_data",
           "other_subvectors", "slot_04", "slot_01", "slot_05", "slot_10", "slot_48", "slot_92", "slot_93",
           "slot_94", "slot_95", "slot_96", "cause_kinds", "host_text_area"]


# The window sizes the page must fit, from the smallest a user is expected to have.
SIZES = [(1280, 800), (1920, 1080)]

# Texts that would end the data element, run a script and open a comment, were they markup.
HOSTILE = "</script><script>document.title='taken'</script><!--"


def entry_bytes(key, data):
    """An entry of a record: its length and key, low byte first, then its data."""
    return (8 + len(data)).to_bytes(4, "little") + key.to_bytes(4, "little") + data


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def resize(b, w, h):
    """The page's viewport made w x h. A resize reaches the page in its own time, later
    on a loaded machine: each step waits until the page sees the size it asked for."""
    js = b.execute_script

    def wait_for(what, wanted):
        try:
            WebDriverWait(b, 20, poll_frequency=0.05).until(lambda _: js("return " + what) == wanted)
        except TimeoutException:
            fail("the window is %s, not %s" % (js("return [innerWidth, innerHeight]"), (w, h)))

    b.set_window_size(w, h)
    wait_for("[outerWidth, outerHeight]", [w, h])
    inner = js("return [innerWidth, innerHeight]")
    if inner != [w, h]:  # the window's frame, if it has one
        b.set_window_size(2 * w - inner[0], 2 * h - inner[1])
    wait_for("[innerWidth, innerHeight]", [w, h])


def check_layout(b, size, with_area, work):
    """At the window's size: no pane past the window, nothing cut behind a sideways scroll
    in any pane, the list no taller than its records, every region of the
    map labelled in sight, apart from the other labels, and the picked region's outline
    drawn over everything; then the screenshot."""
    js = b.execute_script
    w, h = size
    resize(b, w, h)
    js("document.querySelector('#rows tr[data-position=\"%d\"]').click()" % with_area)
    js("document.querySelector('#map svg .region[data-name=\"failure_causes\"]').dispatchEvent(new Event('click'))")
    where = "at %dx%d" % size
    panes = js("return [...document.querySelectorAll('header, #list-pane, main > section')].map(p => {"
               "const r = p.getBoundingClientRect(); return [p.id || p.tagName, r.left, r.right, r.bottom]; })")
    for name, left, right, bottom in panes:
        check(left >= 0 and right <= w + 0.5 and bottom <= h + 0.5, "%s: the %s pane runs to %d, %d" % (where, name, right, bottom))
    check(js("return document.documentElement.scrollWidth") <= w, "%s: the page is wider than the window" % where)
    # Every pane and everything in it as wide as its box at most: a sideways scroll hides
    # the end of every line (the bytes' EBCDIC column, the fields' values) behind it.
    wide = js("return [...document.querySelectorAll('header, #list-pane, #list-pane > *, main > section, main > section > *')]"
              ".map(p => [p.id || p.tagName, p.scrollWidth, p.clientWidth]).filter(([, scroll, client]) => scroll > client)")
    check(not wide, "%s: wider than their boxes (name, content, box): %s" % (where, wide))
    per_line = js("return document.getElementById('hex').dataset.row")
    check(per_line == "16", "%s: the bytes pane lays out %s bytes a line, not 16" % (where, per_line))
    legend = js("const pane = document.getElementById('map-pane').getBoundingClientRect();"
                "return [...document.querySelectorAll('#map-legend .item')].map(i => {"
                "const r = i.getBoundingClientRect(); return [r.top, r.right <= pane.right]; })")
    check(len(legend) == 5 and len(set(t for t, _ in legend)) == 1 and all(inside for _, inside in legend),
          "%s: the legend's swatches lie at %s" % (where, legend))
    # The list as tall as its six records: all of them in sight, no room below them.
    list_sizes = js("const s = document.getElementById('list-scroll'); return [s.clientHeight, s.scrollHeight,"
                    "document.getElementById('list-pane').getBoundingClientRect().bottom"
                    " - document.getElementById('records').getBoundingClientRect().bottom]")
    check(list_sizes[0] == list_sizes[1] and list_sizes[2] <= 1,
          "%s: the list's %d px hold %d px of records, %d px below them" % (where, *list_sizes))

    labels = js("const pane = document.getElementById('map-scroll').getBoundingClientRect();"
                "return [...document.querySelectorAll('#map svg .region')].map(r => {"
                "const t = document.querySelector('#map svg text[data-for=\"' + r.dataset.name + '\"]');"
                "if (!t) return [r.dataset.name, null];"
                "const b = t.getBoundingClientRect();"
                "return [r.dataset.name, t.textContent, b.left, b.top, b.right, b.bottom,"
                "        b.left >= pane.left && b.right <= pane.right && b.top >= pane.top && b.bottom <= pane.bottom, r.getAttribute('aria-label')]; })")
    for name, text, *rest in labels:
        check(text, "%s: region %s has no label" % (where, name))
        left, top, right, bottom, in_pane, want = rest
        check(text == want and right > left and in_pane, "%s: the label of %s, %r, is not in sight" % (where, name, text))
    for i, a in enumerate(labels):
        for c in labels[i + 1:]:
            apart = a[4] <= c[2] or c[4] <= a[2] or a[5] <= c[3] or c[5] <= a[3]
            check(apart, "%s: the labels of %s and %s overlap" % (where, a[0], c[0]))
    top = js("const svg = document.querySelector('#map svg'); const last = svg.lastElementChild;"
             "return [last.dataset.name, last.getAttribute('visibility'), getComputedStyle(last).strokeWidth]")
    check(top[0] == "failure_causes" and top[1] == "visible" and top[2] != "0px",
          "%s: the last drawn on the map is %s, not the picked region's outline" % (where, top))
    b.save_screenshot(os.path.join(work, "view-%dx%d.png" % size))


def browser(profile):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        print("skipped: chromium or chromedriver is not installed (scripts/setup.sh installs them)")
        sys.exit(SKIP)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=%d,%d" % SIZES[0], "--force-device-scale-factor=1"]:
        options.add_argument(flag)
    options.add_argument("--disable-dev-shm-usage")  # a container's /dev/shm is often too small for it
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox does not run as root
    return webdriver.Chrome(service=Service(driver), options=options)


def main():
    qordd, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    qordd = os.path.abspath(qordd)
    page = os.path.join(work, "run.html")
    # In the work folder, so that the page names its log as a user's would: run.log.
    subprocess.run([qordd, "run", "--log", "run.log", "--quiet"], check=True, stdout=subprocess.DEVNULL, cwd=work)
    subprocess.run([qordd, "view", "run.log", "--output", "run.html"], check=True, cwd=work)
    decoded = subprocess.run([qordd, "decode", "run.log", "--json"], stdout=subprocess.PIPE, cwd=work).stdout
    records = json.loads(decoded)["records"]

    profile = tempfile.mkdtemp(prefix="qordd-view-")
    try:
        b = browser(profile)
        try:
            b.get("file://" + os.path.abspath(page))
            js = b.execute_script

            rows = b.find_elements(By.CSS_SELECTOR, "#rows tr")
            check(len(rows) == len(records), "%d rows for %d records" % (len(rows), len(records)))

            # The contents mask in hexadecimal in the list, as the tree and the text show it.
            masks = js("const at = [...document.querySelectorAll('#columns th')].findIndex(t => t.textContent"
                       " === 'contents mask'); return [...document.querySelectorAll('#rows tr')]"
                       ".map(r => r.children[at].textContent)")
            for mask, r in zip(masks, records):
                entry = next(e for e in r["entries"] if e["key_hex"] == "0x0118")
                check(mask == "0x%x" % entry["value"] and entry["shown"].strip('"') == mask[2:],
                      "contents mask %r in the list, %r in the tree" % (mask, entry["shown"]))

            # The first record's tree: an item for each entry, with its offset, length, key and label.
            lines = js("return [...document.querySelectorAll('#tree > li.node > .line')].map(l => l.textContent)")
            entries = records[0]["entries"]
            check(len(lines) == len(entries), "record 1's tree has %d entries, not %d" % (len(lines), len(entries)))
            for line, e in zip(lines, entries):
                want = "%6d %6d %s %s" % (e["offset"], e["length"], e["key_hex"], e["label"])
                check(want in line, "tree line %r is not of entry %r" % (line, want))

            # The keyboard alone: down to the first record with a work area, enter, down to its entry.
            with_area = next(i for i, r in enumerate(records) if any(e["key_hex"] == "0x0406" for e in r["entries"]))
            entry_at = next(i for i, e in enumerate(records[with_area]["entries"]) if e["key_hex"] == "0x0406")
            entry = records[with_area]["entries"][entry_at]
            focused = b.switch_to.active_element
            for _ in range(with_area):
                focused.send_keys(Keys.ARROW_DOWN)
                focused = b.switch_to.active_element
            check(js("return document.querySelector('#rows tr.picked').dataset.position") == str(with_area),
                  "the arrows did not reach record %d" % (with_area + 1))
            focused.send_keys(Keys.ENTER)
            tree = b.switch_to.active_element
            check(tree.get_attribute("id") == "tree", "enter did not open the tree")
            for _ in range(entry_at):
                tree.send_keys(Keys.ARROW_DOWN)
            picked = js("return document.querySelector('#tree li.picked > .line').textContent")
            check("0x0406" in picked, "the arrows picked %r, not the work area" % picked)
            lit = js("return [...document.querySelectorAll('#hex .hx .b.hl')].map(b => Number(b.dataset.o))")
            check(len(lit) == 9519 and entry["length"] == 9519, "%d bytes highlighted for the 0x0406 entry" % len(lit))
            check(lit == list(range(entry["offset"], entry["offset"] + 9519)),
                  "the highlighted bytes do not start at the entry's offset %d" % entry["offset"])

            # The map: one block per region, in order.
            names = js("return [...document.querySelectorAll('#map svg .region')].map(r => r.dataset.name)")
            check(names == REGIONS, "the map's blocks are %s" % names)

            # A byte selects the innermost field over it; a block of the map, its fields.
            code = next(f for f in entry["fields"] if f["name"] == "description_code")
            js("document.querySelector('#hex .hx .b[data-o=\"%d\"]').click()" % (code["offset"] + 1))
            picked = js("return document.querySelector('#tree li.picked > .line').textContent")
            check(code["label"] in picked and code["shown"] in picked, "byte of the description code picked %r" % picked)
            js("document.querySelector('#map svg .region[data-name=\"failure_causes\"]').dispatchEvent(new Event('click'))")
            picked = js("return document.querySelector('#tree li.picked > .line').textContent")
            check("failure causes" in picked, "the failure causes block picked %r" % picked)

            # The bytes by keyboard: Tab from the tree past its splitter, the arrows to the
            # description code's first byte, Enter selects it.
            b.find_element(By.ID, "tree").send_keys(Keys.TAB)
            b.switch_to.active_element.send_keys(Keys.TAB)
            pane = b.switch_to.active_element
            check(pane.get_attribute("id") == "hex-scroll", "tab from the tree reached %r" % pane.get_attribute("id"))
            per_line = int(js("return document.getElementById('hex').dataset.row"))
            pane.send_keys(Keys.HOME + Keys.ARROW_DOWN * (code["offset"] // per_line)
                           + Keys.ARROW_RIGHT * (code["offset"] % per_line) + Keys.ENTER)
            picked = js("return document.querySelector('#tree li.picked > .line').textContent")
            check(code["label"] in picked, "the arrows and enter in the bytes picked %r" % picked)

            # The filters keep the records with an entry of the key, an error entry of the code;
            # a heading sorts by its column.
            def shown():
                return js("return [...document.querySelectorAll('#rows tr')].filter(r => !r.hidden)"
                          ".map(r => Number(r.dataset.position))")

            def has(r, key, code=None):
                return any(e["key_hex"] == key and (code is None or e["fields"][0]["value"] == code)
                           for e in r["entries"])

            for field, typed, want in [("filter-key", "error_entry", [i for i, r in enumerate(records) if has(r, "0x0901")]),
                                       ("filter-code", "0x0504",
                                        [i for i, r in enumerate(records) if has(r, "0x0901", 0x0504)])]:
                box = b.find_element(By.ID, field)
                box.send_keys(typed)
                check(shown() == want, "%s %s shows records %s, not %s" % (field, typed, shown(), want))
                box.clear()
                js("document.getElementById(%r).dispatchEvent(new Event('input'))" % field)
            check(shown() == list(range(len(records))), "the filters emptied leave %s shown" % shown())
            b.find_element(By.XPATH, "//th/button[text()='length']").click()
            lengths = [records[i]["length"] for i in shown()]
            check(lengths == sorted(lengths), "sorted by length: %s" % lengths)
            # The layout at each size, with the record with the work area, its failure causes
            # picked on the map, as the screenshots show it.
            for size in SIZES:
                check_layout(b, size, with_area, work)

            # A splitter resizes the panes either side of it: the right arrow on the one after
            # the fields widens them by what it takes from the bytes.
            widths = "return ['tree-pane', 'bytes-pane', 'map-pane'].map(p => document.getElementById(p).offsetWidth)"
            before = js(widths)
            b.find_element(By.ID, "tree-splitter").send_keys(Keys.ARROW_RIGHT)
            after = js(widths)
            check(after[0] == before[0] + 16 and after[1] == before[1] - 16 and after[2] == before[2],
                  "the splitter made the panes %s from %s" % (after, before))
            # Narrowed further, the bytes take fewer a line rather than scroll sideways, and
            # the highlight stays on the bytes it was on.
            lit_before = js("return [...document.querySelectorAll('#hex .b.hl')].map(b => Number(b.dataset.o))")
            b.find_element(By.ID, "tree-splitter").send_keys(Keys.ARROW_RIGHT * 10)
            lines = js("const s = document.getElementById('hex-scroll'); return [document.getElementById('hex').dataset.row,"
                       " s.scrollWidth, s.clientWidth, document.getElementById('bytes-pane').offsetWidth]")
            check(lines[0] == "8" and lines[1] <= lines[2], "the bytes pane %d px wide lays out %s bytes a line, %d px in %d"
                  % (lines[3], lines[0], lines[1], lines[2]))
            check(js("return [...document.querySelectorAll('#hex .b.hl')].map(b => Number(b.dataset.o))") == lit_before,
                  "the highlight moved when the bytes were laid out again")
            errors = [e for e in b.get_log("browser") if e["level"] == "SEVERE"]
            check(not errors, "the page's script failed: %s" % errors)

            # A record whose text would end the data element and run a script of its own, if
            # the page let it: it stays text, the page keeps its two scripts and its title.
            with open(os.path.join(work, "hostile.bin"), "wb") as f:
                f.write(entry_bytes(0x0118, b"6\0") + entry_bytes(0x0008, HOSTILE.encode() + b"\0"))
            subprocess.run([qordd, "view", "hostile.bin", "--output", "hostile.html"], check=True, cwd=work)
            b.get("file://" + os.path.abspath(os.path.join(work, "hostile.html")))
            check(js("return document.scripts.length") == 2, "the hostile record added a script")
            check(js("return document.title") == "qordd: hostile.bin", "the hostile record changed the title")
            lines = js("return [...document.querySelectorAll('#tree > li.node > .line')].map(l => l.textContent)")
            check(len(lines) == 2 and HOSTILE in lines[1], "the hostile text is not shown as text: %s" % lines)
        finally:
            b.quit()
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    print("ok: %d records, the work area of record %d" % (len(records), with_area + 1))


main()
