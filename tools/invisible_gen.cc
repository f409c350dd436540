// Writes the header invisible.h: the ranges of characters that show nothing
// (the blanks other than U+0020 among them) or that reorder or break the text
// around them, which the messages escape (see ShowsNothing in quoting.h).
// Built and run on the build host, it takes them from GNU libunistring's
// Unicode data, so that every build, the Windows ones too, escapes the same
// characters.
//
//   invisible_gen OUTPUT

#include <unictype.h>

#include <cstdio>

namespace {

// The blanks that a reader would take for the ordinary one (U+0020): the
// space separators (a no-break space, an em space, an ideographic space; the
// Ogham space mark among them, which fonts without Ogham show blank) and the
// braille pattern without dots, a symbol that shows as a blank.
bool LooksLikeABlank(ucs4_t code) {
  constexpr ucs4_t kBrailleBlank = 0x2800;
  return (code != ' ' && uc_is_general_category(code, UC_CATEGORY_Zs)) ||
         code == kBrailleBlank;
}

bool ShowsNothing(ucs4_t code) {
  return LooksLikeABlank(code) ||
         uc_is_property_default_ignorable_code_point(code) ||
         uc_is_property_variation_selector(code) ||
         uc_is_general_category(
             code, uc_general_category_or(
                       UC_CATEGORY_Cf,
                       uc_general_category_or(UC_CATEGORY_Zl, UC_CATEGORY_Zp)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: invisible_gen OUTPUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Made by invisible_gen from GNU libunistring's Unicode "
               "data.\n"
               "#ifndef STEMPIX_INVISIBLE_H_\n#define STEMPIX_INVISIBLE_H_\n\n"
               "struct CodeRange {\n  char32_t first, last;\n};\n\n"
               "inline constexpr CodeRange kInvisibleRanges[] = {\n");
  constexpr ucs4_t kEnd = 0x110000;
  for (ucs4_t code = 0; code < kEnd; ++code) {
    if (!ShowsNothing(code)) continue;
    const ucs4_t first = code;
    while (code + 1 < kEnd && ShowsNothing(code + 1)) ++code;
    std::fprintf(out, "    {0x%04X, 0x%04X},\n", static_cast<unsigned>(first),
                 static_cast<unsigned>(code));
  }
  std::fprintf(out, "};\n\n#endif  // STEMPIX_INVISIBLE_H_\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
