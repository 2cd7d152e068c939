#pragma once
// The blocks a calling driver hands in, built from the interface's declarations: the
// probe block, every section block and the alert block's records. A builder takes the
// fields a test varies; the rest are zero, as a caller that clears its block leaves them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/block_builder.h"
#include "platform/far_ptr.h"
#include "qordd/qordd.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// The words of a probe block: alert, message, data, error, probe text, product id.
struct ProbePointers {
  platform::FarPtr alert{}, message{}, data{}, error{}, probeText{}, productId{};
};
Block ProbeBlock(const ProbePointers& probe);

// The long form: its five text slots and its character.
Block ProductIdLong(const std::array<std::string, 5>& texts, char character,
                    const char* eye = QORDD_EYE_PRODUCT_ID_LONG);

// `count` as the block says it; the inserts not given are null.
Block MessageBlock(platform::FarPtr text, std::uint16_t number, std::uint8_t count,
                   const std::vector<platform::FarPtr>& inserts, platform::FarPtr optional,
                   const char* eye = QORDD_EYE_MESSAGE);

Block ErrorBlock(std::uint32_t first, std::uint32_t second, platform::FarPtr textBlock, platform::FarPtr counted,
                 const char* eye = QORDD_EYE_ERROR);
// The eye-catcher, then the text and its NUL.
Block ErrorTextBlock(const std::string& text, const char* eye = QORDD_EYE_ERROR_TEXT);
// The count as given, then the bytes, which may be fewer or more than it says.
Block CountedData(std::uint16_t count, const Bytes& bytes = {});

struct DataItem {
  std::uint8_t nameKind;
  platform::FarPtr name;
  std::uint8_t dataKind;
  platform::FarPtr data;
  std::uint32_t length;
};
// The fixed part, `count` as the block says it, then the items given.
Block DataBlock(char type, platform::FarPtr name, std::uint16_t count, const std::vector<DataItem>& items,
                const char* eye = QORDD_EYE_DATA);

// The alert block's header. Description and probable causes are numbers of the block,
// low byte first.
struct AlertHeaderFields {
  const char* eye = QORDD_EYE_ALERT;
  std::uint8_t type = 0;
  std::uint16_t description = 0;
  std::uint8_t causeCount = 0;
  std::vector<std::uint16_t> causes{};
  std::uint8_t records = 0;
  platform::FarPtr recordArray{};
  platform::FarPtr subvectors{};
};
Block AlertHeader(const AlertHeaderFields& alert);
// The empty alert block: a GA header and nothing else.
Block EmptyAlertBlock();

// A cause record: its kind, its two lists of code points (stored high byte first),
// and its qualifier records; the counts are the lists' sizes unless given.
Block CauseRecord(std::uint8_t kind, std::vector<std::uint16_t> first, std::vector<std::uint16_t> second,
                  std::uint8_t qualifierCount, platform::FarPtr qualifiers, int firstCount = -1, int secondCount = -1);

struct Qualifier {
  std::uint8_t id;
  std::uint8_t type;
  platform::FarPtr data;
};
// Qualifier records back to back.
Block QualifierRecords(const std::vector<Qualifier>& qualifiers);
// An array of far pointers, as the alert header's cause record array.
Block FarArray(const std::vector<platform::FarPtr>& pointers);
// A subvector: its length byte (counting itself and the key), its key, its body.
Bytes Subvector(std::uint8_t key, const Bytes& body);

}  // namespace testing_support
