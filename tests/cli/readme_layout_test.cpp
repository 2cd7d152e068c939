// The tables of docs/probe-files.md of the blocks a calling driver hands in agree with
// their one declaration in include/qordd/: every field at its offset, with its size, in order.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qordd/alert_block.h"
#include "qordd/probe_block.h"

namespace {

struct Row {
  std::string field;
  std::size_t offset;
  std::string size;       // as the table shows it
  std::size_t bytes = 0;  // 0: as many as the block says
};

#define FIELD(T, m) \
  Row { #m, offsetof(T, m), std::to_string(sizeof(T::m)), sizeof(T::m) }

struct Layout {
  const char* name;
  std::size_t size;  // of the declared, fixed part
  std::vector<Row> rows;
};

const Layout kLayouts[] = {
    {"qordd_far_ptr", sizeof(qordd_far_ptr), {FIELD(qordd_far_ptr, offset), FIELD(qordd_far_ptr, selector)}},
    {"qordd_probe_block",
     sizeof(qordd_probe_block),
     {FIELD(qordd_probe_block, alert), FIELD(qordd_probe_block, message), FIELD(qordd_probe_block, data),
      FIELD(qordd_probe_block, error), FIELD(qordd_probe_block, probe_text), FIELD(qordd_probe_block, product_id)}},
    {"qordd_product_id_long",
     sizeof(qordd_product_id_long),
     {FIELD(qordd_product_id_long, eye_catcher), FIELD(qordd_product_id_long, text_1),
      FIELD(qordd_product_id_long, text_2), FIELD(qordd_product_id_long, text_3), FIELD(qordd_product_id_long, text_4),
      FIELD(qordd_product_id_long, text_5), FIELD(qordd_product_id_long, character)}},
    {"qordd_product_id_short",
     sizeof(qordd_product_id_short),
     {FIELD(qordd_product_id_short, eye_catcher), {"text", QORDD_PRODUCT_ID_SHORT_TEXT, "to its NUL"}}},
    {"qordd_message_block",
     sizeof(qordd_message_block),
     {FIELD(qordd_message_block, eye_catcher), FIELD(qordd_message_block, text), FIELD(qordd_message_block, number),
      FIELD(qordd_message_block, unused), FIELD(qordd_message_block, insert_count), FIELD(qordd_message_block, inserts),
      FIELD(qordd_message_block, optional_text)}},
    {"qordd_error_block",
     sizeof(qordd_error_block),
     {FIELD(qordd_error_block, eye_catcher), FIELD(qordd_error_block, first_number),
      FIELD(qordd_error_block, second_number), FIELD(qordd_error_block, text_block),
      FIELD(qordd_error_block, counted_data)}},
    {"qordd_error_text_block",
     sizeof(qordd_error_text_block),
     {FIELD(qordd_error_text_block, eye_catcher), {"text", QORDD_ERROR_TEXT_BLOCK_TEXT, "to its NUL"}}},
    {"qordd_counted_data",
     sizeof(qordd_counted_data),
     {FIELD(qordd_counted_data, count), {"bytes", QORDD_COUNTED_DATA_BYTES, "`count`"}}},
    {"qordd_data_block",
     sizeof(qordd_data_block),
     {FIELD(qordd_data_block, eye_catcher),
      FIELD(qordd_data_block, type),
      FIELD(qordd_data_block, name),
      FIELD(qordd_data_block, item_count),
      {"items", QORDD_DATA_BLOCK_ITEMS, std::to_string(sizeof(qordd_data_item)) + " × `item_count`"}}},
    {"qordd_data_item",
     sizeof(qordd_data_item),
     {FIELD(qordd_data_item, name_kind), FIELD(qordd_data_item, name), FIELD(qordd_data_item, data_kind),
      FIELD(qordd_data_item, data), FIELD(qordd_data_item, length)}},
    {"qordd_alert_header",
     sizeof(qordd_alert_header),
     {FIELD(qordd_alert_header, eye_catcher), FIELD(qordd_alert_header, alert_type),
      FIELD(qordd_alert_header, description), FIELD(qordd_alert_header, probable_cause_count),
      FIELD(qordd_alert_header, probable_causes), FIELD(qordd_alert_header, cause_record_count),
      FIELD(qordd_alert_header, cause_records), FIELD(qordd_alert_header, subvectors)}},
    {"qordd_cause_record",
     sizeof(qordd_cause_record),
     {FIELD(qordd_cause_record, kind), FIELD(qordd_cause_record, first_count), FIELD(qordd_cause_record, first),
      FIELD(qordd_cause_record, second_count), FIELD(qordd_cause_record, second),
      FIELD(qordd_cause_record, qualifier_count), FIELD(qordd_cause_record, qualifiers)}},
    {"qordd_qualifier_record",
     sizeof(qordd_qualifier_record),
     {FIELD(qordd_qualifier_record, id), FIELD(qordd_qualifier_record, type), FIELD(qordd_qualifier_record, data)}},
    {"qordd_subvector_head",
     sizeof(qordd_subvector_head),
     {FIELD(qordd_subvector_head, length), FIELD(qordd_subvector_head, key)}},
    {"qordd_generic_alert_data",
     sizeof(qordd_generic_alert_data),
     {FIELD(qordd_generic_alert_data, head), FIELD(qordd_generic_alert_data, flags),
      FIELD(qordd_generic_alert_data, alert_type), FIELD(qordd_generic_alert_data, description),
      FIELD(qordd_generic_alert_data, alert_id)}},
};

#undef FIELD

// This list names every field: each begins where the one before it ends, and the
// fixed ones fill the declared size, so a field added to a header fails here first.
TEST(BlockTables, TheListCoversEveryDeclaredByte) {
  for (const Layout& l : kLayouts) {
    std::size_t at = 0;
    for (const Row& r : l.rows) {
      EXPECT_EQ(r.offset, at) << l.name << "." << r.field;
      at += r.bytes;
      if (r.bytes == 0) {
        EXPECT_EQ(&r, &l.rows.back()) << l.name << ": only the last field has no fixed size";
      }
    }
    EXPECT_EQ(at, l.size) << l.name;
  }
}

std::vector<std::string> DocumentLines() {
  std::ifstream in(std::string(QORDD_SOURCE_DIR) + "/docs/probe-files.md");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The rows of the table under the heading that names `name`: offset, size, field.
std::vector<Row> DocumentTable(const std::vector<std::string>& lines, const std::string& name) {
  std::size_t i = 0;
  while (i < lines.size() && !(lines[i].starts_with("### ") && lines[i].find("(`" + name + "`)") != std::string::npos))
    ++i;
  while (i < lines.size() && !lines[i].starts_with("| offset")) ++i;
  std::vector<Row> rows;
  for (i += 2; i < lines.size() && lines[i].starts_with("|"); ++i) {
    std::vector<std::string> cells;
    std::istringstream line(lines[i].substr(1));
    for (std::string cell; std::getline(line, cell, '|');) cells.push_back(Trimmed(cell));
    if (cells.size() < 3) break;
    std::string field = cells[2];
    if (field.size() > 2 && field.front() == '`' && field.back() == '`') field = field.substr(1, field.size() - 2);
    rows.push_back({field, static_cast<std::size_t>(std::stoul(cells[0])), cells[1]});
  }
  return rows;
}

TEST(BlockTables, EachTableGivesTheDeclaredFieldsAtTheirOffsetsWithTheirSizes) {
  const std::vector<std::string> lines = DocumentLines();
  ASSERT_FALSE(lines.empty());
  for (const Layout& l : kLayouts) {
    const std::vector<Row> table = DocumentTable(lines, l.name);
    ASSERT_EQ(table.size(), l.rows.size()) << "docs/probe-files.md's table of " << l.name;
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].field, l.rows[i].field) << l.name << " row " << i;
      EXPECT_EQ(table[i].offset, l.rows[i].offset) << l.name << "." << l.rows[i].field;
      EXPECT_EQ(table[i].size, l.rows[i].size) << l.name << "." << l.rows[i].field;
    }
  }
}

}  // namespace
