// FileNamePattern: numbers the files of a writer. The digits right before the
// extension (or before a component tag such as "_y" or "-uv") are replaced by
// the file number; without such digits four are inserted before the extension.
//
//   img_0007_y.raw -> img_0001_y.raw    img.raw -> img0001.raw
//   a/b.c/name     -> a/b.c/name0001    seq_0099.bmp -> seq_0002.bmp (number 2)
#pragma once

#include <string>

struct FileNamePattern {
    std::string text;
    int numberPos = 0;       // where the number goes
    int existingDigits = 0;  // digits of the pattern it replaces (0: inserted)
    int digitCount = 4;      // zero-padded width of the number
    int tagPos = -1;         // component tag (B, C, G, R, U, V, Y or UV), -1 none
    int tagLength = 0;

    void parse(const std::string& pattern);
    // The file name for `number`, padded with zeros, never cut.
    std::string makeName(int number) const;
    // Position before a component tag that ends at `p` (separators skipped), or
    // `p` when none; looks for a tag only once, and never before the text start.
    int skipComponentTag(int p);
};
