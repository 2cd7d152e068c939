/*
 * Places the parts of a probe one by one in the caller's memory and returns the far pointer to the
 * probe block that ties them together. Work runs from the leaves upward, since each block embeds
 * the pointers of parts placed before it. The result refers to bytes held in that memory, which
 * must therefore stay alive while the probe is in use.
 */
#pragma once
// A probe with every section, a GA alert with subvectors, cause records and
// qualifiers, laid out in a calling driver's memory.
#include "common/caller_blocks.h"
#include "common/driver_machine.h"

namespace testing_support {

inline platform::FarPtr PutFullProbe(platform::CallerMemory& m, const std::string& text) {
  using platform::FarPtr;
  const FarPtr probeText = m.PutText(text);
  const FarPtr pid = m.Put(ProductIdLong({"QORDD", "0001", "DISK01", "LEVEL2", "SYS"}, 'D').bytes);
  const FarPtr messageText = m.PutText("drive not ready");
  const FarPtr insert = m.PutText("C:");
  const FarPtr optional = m.PutText("press retry");
  const FarPtr msg = m.Put(MessageBlock(messageText, 4711, 1, {insert}, optional).bytes);
  const FarPtr errorText = m.Put(ErrorTextBlock("seek").bytes);
  const FarPtr counted = m.Put(CountedData(4, {0xDE, 0xAD, 0xBE, 0xEF}).bytes);
  const FarPtr err = m.Put(ErrorBlock(0x12, 0xFFFFFFFF, errorText, counted).bytes);
  // Three subvectors of 7, 6 and 3 bytes, each length counting its own byte; the final zero ends
  // the list. Changing a field means adjusting the length in front of it.
  const FarPtr sv = m.Put(Block()
                              .U8(7)
                              .U8(QORDD_SUBVECTOR_GENERIC_ALERT)
                              .U16(0)
                              .U8(2)
                              .U8(0x40)
                              .U8(0x12)
                              .U8(6)
                              .U8(QORDD_SUBVECTOR_PROBABLE_CAUSES)
                              .U32(0x02300130)
                              .U8(3)
                              .U8(0x31)
                              .U8(1)
                              .U8(0)
                              .bytes);
  // Both qualifier values fill 45 bytes: here 4 characters and 41 zeros, below a count byte, 2
  // data bytes and 42 zeros.
  const FarPtr qtext = m.Put(Block().Chars("DISK").Zeros(41).bytes);
  const FarPtr qbytes = m.Put(Block().U8(2).U8(0xAA).U8(0xBB).Zeros(42).bytes);
  const FarPtr quals = m.Put(
      QualifierRecords({{0x21, QORDD_QUALIFIER_TEXT, qtext}, {0x22, QORDD_QUALIFIER_BYTES, qbytes}}).bytes);
  // The 2 must match the number of qualifier records placed above.
  const FarPtr cause = m.Put(CauseRecord(QORDD_CAUSE_USER, {0xC123}, {0x0001}, 2, quals).bytes);
  // The alert reaches its cause records through an array of far pointers, here with one element to
  // match records = 1.
  const FarPtr causes = m.Put(FarArray({cause}).bytes);
  const FarPtr alert = m.Put(AlertHeader({.type = 1,
                                          .description = 0x5555,
                                          .causeCount = 1,
                                          .causes = {0x7777},
                                          .records = 1,
                                          .recordArray = causes,
                                          .subvectors = sv})
                                 .bytes);
  const FarPtr name = m.PutText("regs");
  const FarPtr raw = m.Put(Block().U32(0x04030201).bytes);
  const FarPtr ok = m.PutText("ok");
  // The same "regs" string serves as the name of the block and of its first item.
  const FarPtr data = m.Put(DataBlock(QORDD_DATA_TYPE_A, name, 2,
                                      {{QORDD_NAME_KIND_NAMED, name, QORDD_DATA_KIND_BYTES, raw, 4},
                                       {QORDD_NAME_KIND_NONE, {}, QORDD_DATA_KIND_TEXT, ok, 0}})
                                .bytes);
  return m.Put(
      ProbeBlock({.alert = alert, .message = msg, .data = data, .error = err, .probeText = probeText, .productId = pid})
          .bytes);
}

}  // namespace testing_support
