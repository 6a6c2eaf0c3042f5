// DICT data of the CFF reader: operands, the Top, Font and Private DICT operators, and the
// PostScript text of the top DICT (Technical Note #5176, "DICT Data").

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "fontkit/cff_reader_context.h"

namespace zolf {

namespace {

// The buffer in ParseDict has one char more than this, but the text is not NUL-terminated there;
// its length is passed along instead.
constexpr int kMaxRealText = 62;
constexpr int kEscape = 12;

// DICT operators; escaped ones are 1200 + the second byte.
enum DictOp : int {
  kVersion = 0,
  kNotice = 1,
  kFullName = 2,
  kFamilyName = 3,
  kWeight = 4,
  kFontBBox = 5,
  kBlueValues = 6,
  kOtherBlues = 7,
  kFamilyBlues = 8,
  kFamilyOtherBlues = 9,
  kStdHW = 10,
  kStdVW = 11,
  kUniqueID = 13,
  kXUID = 14,
  kCharset = 15,
  kEncoding = 16,
  kCharStrings = 17,
  kPrivate = 18,
  kSubrs = 19,
  kDefaultWidthX = 20,
  kNominalWidthX = 21,
  kCopyright = 1200,
  kIsFixedPitch = 1201,
  kItalicAngle = 1202,
  kUnderlinePosition = 1203,
  kUnderlineThickness = 1204,
  kPaintType = 1205,
  kCharstringType = 1206,
  kFontMatrix = 1207,
  kStrokeWidth = 1208,
  kBlueScale = 1209,
  kBlueShift = 1210,
  kBlueFuzz = 1211,
  kStemSnapH = 1212,
  kStemSnapV = 1213,
  kForceBold = 1214,
  kForceBoldThreshold = 1215,
  kLenIV = 1216,
  kLanguageGroup = 1217,
  kExpansionFactor = 1218,
  kInitialRandomSeed = 1219,
  kSyntheticBase = 1220,
  kPostScript = 1221,
  kBaseFontName = 1222,
  kBaseFontBlend = 1223,
  kMultipleMaster = 1224,
  kROS = 1230,
  kCIDFontVersion = 1231,
  kCIDFontRevision = 1232,
  kCIDFontType = 1233,
  kCIDCount = 1234,
  kUIDBase = 1235,
  kFDArray = 1236,
  kFDSelect = 1237,
  kFontName = 1238,
  kChameleon = 1239,
};

// Takes the numbering of DictOp, with escaped operators from 1200 up. Bytes 28 to 30 and 32 to 254
// do not come here from ParseDict, which reads them as the start of an operand.
bool IsInvalid(int op) {
  if (op >= 1200) {
    const int second = op - 1200;
    return (second >= 25 && second <= 29) || second > 39;
  }
  return (op >= 22 && op <= 27) || op == 31 || op == 255;
}

int32_t ToInt(double value) {
  // The comparison is negated so that a NaN also lands here and becomes 0. Values outside the
  // range clamp to its ends, and the rest lose their fraction: -2.7 becomes -2.
  if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

float ToFloat(double value) {
  // Clamping first avoids converting a double that a float cannot represent. A NaN passes both
  // tests and stays a NaN.
  if (value > 3.4e38) return 3.4e38f;
  if (value < -3.4e38) return -3.4e38f;
  return static_cast<float>(value);
}

}  // namespace

// Operands pile up until an operator byte arrives; DictOperator then reads them from the bottom of
// the stack, and the stack is emptied. Operands left at the end with no operator after them have
// no effect. The results go to the record selected by current_fd, so that must be set before the
// call.
void FkCffRead::ParseDict(int64_t begin, int64_t end, FkDictKind kind) {
  operand_count = 0;
  input.Seek(begin);
  while (input.Offset() < end) {
    const uint8_t b = input.Byte();
    double value;
    if (b >= 32 && b <= 246) {
      // One byte covers -107 to 107: byte 139 is 0 and byte 32 is -107.
      value = b - 139;
    } else if (b >= 247 && b <= 250) {
      // Two bytes cover 108 to 1131: 247 0 gives 108, and 250 255 gives 768 + 255 + 108.
      value = (b - 247) * 256 + input.Byte() + 108;
    } else if (b >= 251 && b <= 254) {
      // The mirror range, -108 to -1131: 251 0 gives -108.
      value = -(b - 251) * 256 - input.Byte() - 108;
    } else if (b == 28) {
      // The cast through int16_t restores the sign: FF FE is -2, not 65534.
      value = static_cast<int16_t>(input.U16());
    } else if (b == 29) {
      value = static_cast<int32_t>(input.U32());
    } else if (b == 30) {
      // Nibbles of a real number: digits, then . E E- (reserved) - and the end.
      char text[kMaxRealText + 1];
      int length = 0;
      bool done = false;
      // Each byte holds two nibbles, high one first. The bytes E1 A5 FF spell "-1.5": E is the
      // minus, 1, A is the point, 5, then F ends the number and the second F is not looked at.
      while (!done) {
        const uint8_t pair = input.Byte();
        for (const int nibble : {pair >> 4, pair & 0xF}) {
          if (nibble == 0xF) {
            done = true;
            break;
          }
          if (nibble == 0xD) Fail(kFkCffBadReal);
          const char* piece = nibble <= 9     ? nullptr
                              : nibble == 0xA ? "."
                              : nibble == 0xB ? "E"
                              : nibble == 0xC ? "E-"
                                              : "-";
          const int pieces = piece ? static_cast<int>(std::strlen(piece)) : 1;
          for (int i = 0; i < pieces; ++i) {
            // Checked for each character, because the nibble for "E-" adds two.
            if (length >= kMaxRealText) Fail(kFkCffBadReal);
            text[length++] = piece ? piece[i] : static_cast<char>('0' + nibble);
          }
        }
      }
      value = 0;
      const auto [at, error] = std::from_chars(text, text + length, value);
      // The whole text has to parse. "1.2.3" stops at the second point and is refused, as are an
      // empty number and one out of range for a double.
      if (length == 0 || error != std::errc() || at != text + length) Fail(kFkCffBadReal);
    } else {
      // Escaped operators take a second byte: 12 7 becomes 1207, kFontMatrix.
      DictOperator(b == kEscape ? 1200 + input.Byte() : b, kind);
      operand_count = 0;
      continue;
    }
    // Tested before the store, so a full stack fails instead of writing past operands.
    if (operand_count >= kFkDictStack) Fail(kFkCffStackOverflow);
    operands[operand_count++] = value;
  }
}

// Parses the Private DICT of one font and then its local subroutines. The range comes from the
// Private operator, so the DICT holding that operator must have been parsed before.
void FkCffRead::ReadPrivate(int fd) {
  FkCffFdRecord& record = Fd(fd);
  if (record.private_begin == kFkAbsent) Fail(kFkCffNoPrivate);
  const int saved = current_fd;
  // DictOperator files its results under current_fd, so it has to point at this font during the
  // parse. A failure skips the restore, and StartFont sets it to 0 again for the next font.
  current_fd = fd;
  ParseDict(record.private_begin, record.private_end, FkDictKind::kPrivate);
  current_fd = saved;
  // The Subrs offset counts from the start of the Private DICT, not from the start of the CFF
  // data.
  if (Fd(fd).subrs != kFkAbsent) ReadSubrs(Fd(fd).private_begin + Fd(fd).subrs, Fd(fd).local_subrs);
}

namespace {

// Each operand is the difference from the value before it: -20 20 437 15 is stored as -20 0 437
// 452. The sum stays a double and is converted per element, so rounding or clamping one element
// does not carry into the next.
template <typename T, int N>
void StoreDeltas(FkCffRead& reader, FkValues<T, N>& array) {
  const int count = reader.operand_count;
  if (count == 0 || count > N) reader.Fail(kFkCffBadArraySize);
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    sum += reader.operands[i];
    if constexpr (std::is_same_v<T, int32_t>) {
      array.values[i] = ToInt(sum);
    } else {
      array.values[i] = ToFloat(sum);
    }
  }
  array.count = count;
}

// A lower bound, not an exact count: surplus operands are ignored. The delta arrays are not
// listed, since StoreDeltas checks their count itself.
int MinimumOperands(int op) {
  switch (op) {
    case kPrivate:
      return 2;
    case kROS:
      return 3;
    case kFontBBox:
      return 4;
    case kFontMatrix:
      return 6;
    default:
      return 1;
  }
}

}  // namespace

// Works in two stages. The first switch takes the operators that judge their own operand count or
// are refused outright; the rest must pass MinimumOperands before the second switch reads
// operands[0] and onward. Valid operators without a case in either switch are accepted and
// dropped.
void FkCffRead::DictOperator(int op, FkDictKind kind) {
  if (IsInvalid(op)) {
    // An undefined operator ends the read when there is no message stream to report it on;
    // otherwise it is reported and skipped.
    if (!messages) Fail(kFkCffBadOperator);
    if (op >= 1200) {
      Message("Invalid DICT op ESC%hu (ignored)", static_cast<unsigned short>(op - 1200));
    } else {
      Message("Invalid DICT op %hu (ignored)", static_cast<unsigned short>(op));
    }
    return;
  }
  // While the top DICT is parsed current_fd is 0, so its font-level operators land in record 0,
  // which StartFont has created by then.
  FkPrivateDict& priv = Font(current_fd).Private;
  FkCffFdRecord& fd = Fd(current_fd);
  switch (op) {
    case kBlueValues:
      StoreDeltas(*this, priv.BlueValues);
      // StartFont looks at this mark after parsing and reports each font that lacks the operator.
      fd.flags |= kFkFdBlueValuesSeen;
      return;
    case kOtherBlues:
      return StoreDeltas(*this, priv.OtherBlues);
    case kFamilyBlues:
      return StoreDeltas(*this, priv.FamilyBlues);
    case kFamilyOtherBlues:
      return StoreDeltas(*this, priv.FamilyOtherBlues);
    case kStemSnapH:
      return StoreDeltas(*this, priv.StemSnapH);
    case kStemSnapV:
      return StoreDeltas(*this, priv.StemSnapV);
    case kXUID:
      return StoreDeltas(*this, top.XUID);
    case kBaseFontBlend:
      return StoreDeltas(*this, top.BaseFontBlend);
    case kLenIV:
      // A single -1 is the one form let through; another value or count fails.
      if (operand_count != 1 || operands[0] != -1) Fail(kFkCffBadOperator);
      Message("defunct /lenIV operator (ignored)");
      return;
    case kForceBoldThreshold:
      Message("defunct /ForceBoldThreshold operator (ignored)");
      return;
    case kMultipleMaster:
      Message("defunct /MultipleMaster operator");
      // Fail leaves by exception, so control does not run on into the next case.
      Fail(kFkCffBadOperator);
    case kSyntheticBase:
    case kChameleon:
      Fail(kFkCffChameleon);
    default:
      break;
  }
  if (operand_count < MinimumOperands(op)) Fail(kFkCffStackUnderflow);
  const double value = operands[0];
  int32_t sid = kFkNoSid;
  // The field points straight into the stored strings or the standard table and owns nothing. It
  // stays valid because StoreStrings has finished growing string_bytes before the first DICT is
  // parsed.
  auto string = [&](FkString& field) {
    const char* text = Sid(value, &sid);
    field = {text, kFkNoSid};
  };
  switch (op) {
    case kVersion:
      return string(top.version);
    case kNotice:
      return string(top.Notice);
    case kFullName:
      return string(top.FullName);
    case kFamilyName:
      return string(top.FamilyName);
    case kWeight:
      return string(top.Weight);
    case kCopyright:
      return string(top.Copyright);
    case kBaseFontName:
      return string(top.BaseFontName);
    case kFontName:
      return string(Font(current_fd).FontName);
    case kPostScript: {
      const char* text = Sid(value, &sid);
      // The text is edited in place in string_bytes. The SID goes along so that PostScriptText can
      // tell a standard string, which is constant, from one of the font's own.
      return PostScriptText(const_cast<char*>(text), sid);
    }
    case kUniqueID:
      top.UniqueID = ToInt(value);
      return;
    case kIsFixedPitch:
      top.isFixedPitch = ToInt(value);
      return;
    case kCIDFontRevision:
      top.cid.CIDFontRevision = ToInt(value);
      return;
    case kCIDCount:
      top.cid.CIDCount = ToInt(value);
      return;
    case kUIDBase:
      top.cid.UIDBase = ToInt(value);
      return;
    case kItalicAngle:
      top.ItalicAngle = ToFloat(value);
      return;
    case kUnderlinePosition:
      top.UnderlinePosition = ToFloat(value);
      return;
    case kUnderlineThickness:
      top.UnderlineThickness = ToFloat(value);
      return;
    case kStrokeWidth:
      top.StrokeWidth = ToFloat(value);
      return;
    case kCIDFontVersion:
      top.cid.CIDFontVersion = ToFloat(value);
      return;
    case kFontBBox:
      for (int i = 0; i < 4; ++i) top.FontBBox[i] = ToFloat(operands[i]);
      return;
    case kStdHW:
      priv.StdHW = ToFloat(value);
      return;
    case kStdVW:
      priv.StdVW = ToFloat(value);
      return;
    case kBlueScale:
      priv.BlueScale = ToFloat(value);
      return;
    case kBlueShift:
      priv.BlueShift = ToFloat(value);
      return;
    case kBlueFuzz:
      priv.BlueFuzz = ToFloat(value);
      return;
    case kExpansionFactor:
      priv.ExpansionFactor = ToFloat(value);
      return;
    case kInitialRandomSeed:
      priv.initialRandomSeed = ToFloat(value);
      return;
    case kForceBold:
      priv.ForceBold = ToInt(value);
      return;
    case kLanguageGroup:
      priv.LanguageGroup = ToInt(value);
      return;
    case kPaintType:
      Font(current_fd).PaintType = ToInt(value);
      return;
    case kCharset:
      // Values 0 to 2 name predefined charsets and are kept as they are; others are offsets and
      // become absolute positions by adding base.
      charset = (value >= 0 && value <= 2) ? static_cast<int64_t>(value) : base + ToInt(value);
      return;
    case kEncoding:
      // Here just 0 and 1 are predefined, so a value of 2 is already an offset.
      encoding = (value == 0 || value == 1) ? static_cast<int64_t>(value) : base + ToInt(value);
      return;
    case kCharStrings:
      charstrings = base + ToInt(value);
      return;
    case kFDArray:
      fdarray = base + ToInt(value);
      return;
    case kFDSelect:
      fdselect = base + ToInt(value);
      return;
    case kPrivate:
      // The operands are size, then offset. With base 0, operands 50 and 1200 give the range 1200
      // to 1250.
      fd.private_begin = base + ToInt(operands[1]);
      fd.private_end = fd.private_begin + ToInt(operands[0]);
      return;
    case kSubrs:
      // Kept relative; ReadPrivate adds the start of the Private DICT.
      fd.subrs = ToInt(value);
      return;
    case kDefaultWidthX:
      // The default and nominal widths go to the charstring source, where FkType2Parse receives
      // them, and not to the Private record.
      fd.source.defaultWidthX = ToFloat(value);
      return;
    case kNominalWidthX:
      fd.source.nominalWidthX = ToFloat(value);
      return;
    case kCharstringType:
      if (value != 2) Fail(kFkCffBadCharstringType);
      return;
    case kCIDFontType:
      if (value != 0) Fail(kFkCffBadCidFontType);
      return;
    case kROS: {
      int32_t registry = kFkNoSid, ordering = kFkNoSid;
      top.cid.Registry = {Sid(operands[0], &registry), kFkNoSid};
      top.cid.Ordering = {Sid(operands[1], &ordering), kFkNoSid};
      top.cid.Supplement = ToInt(operands[2]);
      // This flag decides how the rest of the font is read. A FontMatrix in the top DICT is filed
      // as the CID matrix just when ROS came before it.
      flags |= kFkReadCidKeyed;
      return;
    }
    case kFontMatrix:
      return FontMatrix(kind);
    default:
      return;
  }
}

void FkCffRead::FontMatrix(FkDictKind kind) {
  double m = 0;
  // The largest scale component, whatever its sign, sets the units per em. If all four are zero
  // there is no size to derive, and the division below would fail.
  for (int i = 0; i < 4; ++i) m = std::max(m, std::fabs(operands[i]));
  if (!(m > 0)) Fail(kFkCffBadFontMatrix);
  float matrix[6];
  for (int i = 0; i < 6; ++i) matrix[i] = ToFloat(operands[i]);
  const bool cid_keyed = flags & kFkReadCidKeyed;
  if (kind == FkDictKind::kTop && cid_keyed) {
    top.cid.FontMatrix.count = 6;
    std::memcpy(top.cid.FontMatrix.values, matrix, sizeof matrix);
  } else {
    // The standard matrix is not stored; a count other than 6 stands for it, as the fallback
    // further down shows.
    const bool standard = operands[0] == 0.001 && operands[1] == 0 && operands[2] == 0 &&
                          operands[3] == 0.001 && operands[4] == 0 && operands[5] == 0;
    if (!standard) {
      FkValues<float, 6>& stored = Font(current_fd).FontMatrix;
      stored.count = 6;
      std::memcpy(stored.values, matrix, sizeof matrix);
    }
  }
  // Rounds to the nearest whole number: 0.001 gives 1000 and 1/2048 gives 2048. The cap keeps the
  // result within 16 bits.
  const double units = std::floor(1 / m + 0.5);
  top.units_per_em = static_cast<int32_t>(std::min(units, 65535.0));
  // Just a DICT from the FDArray, read with the caller's flag set, goes on to compute a transform
  // for the outlines.
  if (kind != FkDictKind::kFont || !(flags & kFkCffReadApplyFontMatrix)) return;

  // The outlines are scaled to units per em through the CID matrix, then the font DICT's.
  const FkValues<float, 6>& own = Font(current_fd).FontMatrix;
  const double standard[6] = {0.001, 0, 0, 0.001, 0, 0};
  double f[6];
  for (int i = 0; i < 6; ++i) f[i] = own.count == 6 ? own.values[i] : standard[i];
  double e[6];
  std::memcpy(e, f, sizeof e);
  if (top.cid.FontMatrix.count == 6) {
    const float* c = top.cid.FontMatrix.values;
    // The product applies c first and f second, and f's translation is added last. Swapping the
    // two gives a different result once either matrix has skew or translation.
    e[0] = c[0] * f[0] + c[1] * f[2];
    e[1] = c[0] * f[1] + c[1] * f[3];
    e[2] = c[2] * f[0] + c[3] * f[2];
    e[3] = c[2] * f[1] + c[3] * f[3];
    e[4] = c[4] * f[0] + c[5] * f[2] + f[4];
    e[5] = c[4] * f[1] + c[5] * f[3] + f[5];
  }
  FkType2Source& source = Fd(current_fd).source;
  // With no CID matrix and an own scale of 1/2048, units are 2048 and the scale comes out as 1.
  for (int i = 0; i < 6; ++i) source.transform[i] = ToFloat(top.units_per_em * e[i]);
  source.options |= kFkType2Transform;
}

namespace {

bool OnlySpace(const char* text) {
  // Stops at the NUL before strchr sees it, since strchr would find the terminator in its set. An
  // empty string counts as only space.
  for (; *text; ++text) {
    if (!std::strchr(" \t\r\n\f", *text)) return false;
  }
  return true;
}

// Removes the text between the two pointers by moving the tail, with its NUL, down. The ranges may
// overlap, hence memmove. Cutting "/FSType 4 def" out of "a /FSType 4 def b" leaves "a  b".
void Cut(char* from, char* to) { std::memmove(from, to, std::strlen(to) + 1); }

}  // namespace

// The PostScript string may carry the font's FSType and original kind, which become the
// record's and leave the text.
void FkCffRead::PostScriptText(char* text, int32_t sid) {
  // A standard string carries neither, and must not be edited.
  const bool editable = sid >= kFkStandardStrings;
  if (char* at = editable ? std::strstr(text, "/FSType") : nullptr) {
    char* p = at + 7;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    unsigned long value = 0;
    char* digits = p;
    while (*p >= '0' && *p <= '9' && value < 0x10000) value = value * 10 + (*p++ - '0');
    if (p == digits || value >= 0x10000 || (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')) {
      Fail(kFkCffBadFsType);
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (std::strncmp(p, "def", 3) != 0) Fail(kFkCffBadFsType);
    Cut(at, p + 3);
    // FindCff runs before any DICT is parsed, so a value it took from a table is kept here. The
    // definition has been cut from the text in either case.
    if (top.FSType == -1) {
      top.FSType = static_cast<int32_t>(value);
    } else {
      Message("two FSTypes (OS/2 value retained, CFF value removed)");
    }
  }
  if (char* at = editable ? std::strstr(text, "/OrigFontType") : nullptr) {
    static constexpr const char* kKinds[] = {" /Type1 def", " /CID def", " /TrueType def",
                                             " /OCF def"};
    // Skips the 13 characters of "/OrigFontType". The match is exact, with one space before each
    // word, and the position in kKinds is the value stored: " /TrueType def" gives 2.
    char* p = at + 13;
    int kind = -1;
    for (int i = 0; i < 4 && kind < 0; ++i) {
      if (std::strncmp(p, kKinds[i], std::strlen(kKinds[i])) == 0) kind = i;
    }
    if (kind < 0) Fail(kFkCffBadOrigFontType);
    Cut(at, p + std::strlen(kKinds[kind]));
    top.OrigFontType = kind;
  }
  // Runs after both cuts, so a string that held nothing but those definitions counts as absent.
  top.PostScript = OnlySpace(text) ? FkString{nullptr, kFkNoSid} : FkString{text, kFkNoSid};
}

}  // namespace zolf
