#pragma once
// What the generic alert's keys and code points are called in SNA Management Services,
// as far as the tool names them: the subvector keys the work area has slots for and
// the one a caller most often adds, the alert types, the classes of alert description
// codes by their first digit, the subfields of the cause subvectors, and how many
// qualifiers a cause code point takes. A value without a row is shown as it is, with
// no name: the tool names only what it can name for certain.
#include <cstdint>
#include <string>

#include "alert/builder.h"
#include "alert/work_area.h"
#include "qordd/alert_block.h"

namespace cli::alert_names {

struct Named {
  std::uint16_t value;
  const char* name;   // stable, for JSON
  const char* label;  // for people
};

inline constexpr Named kSubvectors[] = {
    {0x01, "date_time", "date/time"},
    {0x04, "sna_address_list", "SNA address list"},
    {0x05, "hierarchy_resource_list", "hierarchy/resource list"},
    {0x10, "product_set_id", "product set ID"},
    {0x31, "self_defining_text_message", "self-defining text message"},
    {0x48, "supporting_data_correlation", "supporting data correlation"},
    {QORDD_SUBVECTOR_GENERIC_ALERT, "generic_alert_data", "generic alert data"},
    {QORDD_SUBVECTOR_PROBABLE_CAUSES, "probable_causes", "probable causes"},
    {QORDD_SUBVECTOR_USER_CAUSES, "user_causes", "user causes"},
    {QORDD_SUBVECTOR_INSTALL_CAUSES, "install_causes", "install causes"},
    {QORDD_SUBVECTOR_FAILURE_CAUSES, "failure_causes", "failure causes"},
};

// The generic alert data's alert type (its byte 4).
inline constexpr Named kAlertTypes[] = {
    {0x01, "permanent", "permanent"},
    {0x02, "temporary", "temporary"},
    {0x03, "performance", "performance"},
    {0x04, "impending_problem", "impending problem"},
};

// The class of an alert description code, by its first hexadecimal digit.
inline constexpr Named kDescriptionClasses[] = {
    {0x1, "hardware", "hardware"},       {0x2, "software", "software"},     {0x3, "communications", "communications"},
    {0x4, "performance", "performance"}, {0x5, "congestion", "congestion"}, {0x6, "microcode", "microcode"},
    {0x7, "operator", "operator"},
};

// The subfields of a cause subvector (0x94, 0x95, 0x96): its causes, the actions
// recommended for them, and the detailed data their code points call for. The work
// area's cause blocks hold the first two as their first and second lists, and the
// third as qualifier slots.
inline constexpr std::uint8_t kCauseCodePoints = 0x01;
inline constexpr std::uint8_t kRecommendedActions = 0x81;
inline constexpr Named kCauseSubfields[] = {
    {kCauseCodePoints, "cause_code_points", "cause code points"},
    {kRecommendedActions, "recommended_actions", "recommended actions"},
    {0x82, "detailed_data", "detailed data"},
};

template <std::size_t N>
constexpr const Named* Find(const Named (&table)[N], unsigned value) {
  for (const Named& n : table)
    if (n.value == value) return &n;
  return nullptr;
}

// Every key the work area has a slot for is named. By value, not through Find: a
// pointer compared in a constant expression is not constant under UBSan's checks.
template <std::size_t N>
constexpr bool Names(const Named (&table)[N], unsigned value) {
  for (const Named& n : table)
    if (n.value == value) return true;
  return false;
}
constexpr bool EverySlotNamed() {
  for (std::uint8_t key : alert::kSlotKeys)
    if (!Names(kSubvectors, key)) return false;
  return true;
}
static_assert(EverySlotNamed(), "a subvector slot whose key has no name");

inline const char* SubvectorLabel(std::uint8_t key) {
  const Named* n = Find(kSubvectors, key);
  return n ? n->label : nullptr;
}

// What a cause code point's first digit tells: how many qualifiers it takes, as the
// builder hands them out.
inline std::string QualifierRule(std::uint16_t codePoint) {
  const int takes = alert::QualifierCount(codePoint);
  return takes == 0 ? "takes no qualifier" : "takes " + std::to_string(takes) + " qualifier" + (takes > 1 ? "s" : "");
}

// What an alert type is called; empty for a type without a name here.
inline std::string AlertTypeLabel(std::uint8_t type) {
  const Named* n = Find(kAlertTypes, type);
  return n ? n->label : "";
}

// The class of an alert description code; empty for a first digit without a name here.
inline std::string DescriptionClass(std::uint16_t code) {
  const Named* n = Find(kDescriptionClasses, code >> 12);
  return n ? n->label : "";
}

}  // namespace cli::alert_names
