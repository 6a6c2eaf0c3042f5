// A small multiple-master Type 1 program for tests, written as a PFA.
#pragma once

#include <string>

namespace zolf::test {

// "ZolfMM" (family "Zolf MM"), two axes over four masters: Weight from 100 to 900 and Width from
// 300 to 700, at 300 and 500 by default. Its glyphs .notdef, A and B are boxes; A's advance is
// 600 units at the lightest weight and 900 at the heaviest, whatever the width, so 675 by default.
std::string MultipleMasterType1();

}  // namespace zolf::test
