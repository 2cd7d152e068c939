#pragma once
// A probe with every section, a GA alert with subvectors, cause records and
// qualifiers, laid out in a calling driver's memory.
#include "common/block_builder.h"
#include "common/driver_machine.h"

namespace testing_support {

inline platform::FarPtr PutFullProbe(platform::CallerMemory& m, const std::string& text) {
  using platform::FarPtr;
  const FarPtr probeText = m.PutText(text);
  const FarPtr pid = m.Put(Block().Chars("PI").Chars("QORDD", 10).Chars("0001", 5).Chars("DISK01", 9)
                               .Chars("LEVEL2", 9).Chars("SYS", 9).U8('D').bytes);
  Block mg;
  mg.Chars("MG").Far(m.PutText("drive not ready")).U16(4711).Zeros(3).U8(1).Far(m.PutText("C:")).Zeros(32)
      .Far(m.PutText("press retry"));
  const FarPtr msg = m.Put(mg.bytes);
  const FarPtr err = m.Put(Block().Chars("ER").U32(0x12).U32(0xFFFFFFFF).Far(m.Put(Block().Chars("SSseek").U8(0).bytes))
                               .Far(m.Put(Block().U16(4).U32(0xEFBEADDE).bytes)).bytes);
  const FarPtr sv = m.Put(Block().U8(7).U8(0x92).U16(0).U8(2).U8(0x40).U8(0x12).U8(6).U8(0x93).U32(0x02300130)
                              .U8(3).U8(0x31).U8(1).U8(0).bytes);
  const FarPtr qtext = m.Put(Block().Chars("DISK").Zeros(41).bytes);
  const FarPtr qbytes = m.Put(Block().U8(2).U8(0xAA).U8(0xBB).Zeros(42).bytes);
  const FarPtr quals = m.Put(Block().U8(0x21).U8(1).Far(qtext).U8(0x22).U8(0).Far(qbytes).bytes);
  const FarPtr cause = m.Put(Block().U8(1).U8(1).U8(0xC1).U8(0x23).Zeros(8).U8(1).U8(0).U8(1).Zeros(8).U8(2)
                                 .Far(quals).bytes);
  const FarPtr alert = m.Put(Block().Chars("GA").U8(1).U16(0x5555).U8(1).U16(0x7777).Zeros(8).U8(1)
                                 .Far(m.Put(Block().Far(cause).bytes)).Far(sv).bytes);
  const FarPtr name = m.PutText("regs");
  const FarPtr data = m.Put(Block().Chars("DSA").Far(name).U16(2).U8(1).Far(name).U8(0)
                                .Far(m.Put(Block().U32(0x04030201).bytes)).U32(4).U8(0).Far({}).U8(1)
                                .Far(m.PutText("ok")).U32(0).bytes);
  return m.Put(Block().Far(alert).Far(msg).Far(data).Far(err).Far(probeText).Far(pid).bytes);
}

}  // namespace testing_support
