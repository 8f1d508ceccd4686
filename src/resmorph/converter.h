// The resmorph program: `resmorph INFILE OUTFILE` turns a binary solution
// file (plain or zstd) into a JSON document (".json", ".jtask"), a task file
// (".task"), a text report (".txt") or a binary solution again (".b"),
// optionally compressed (".zst", ".gz"). "-.b", "-.b.gz" and "-.b.zst" read
// standard input; an output whose stem is "-" goes to standard output.
//
// Exit statuses: 0 written, 1 usage, 2 gzip input, 7 unknown output
// format; after an error reported through an error object 3 (malformed
// archive), 4 (not an archive), 5 (inconsistent counts) or 6 (any other
// error), with one line on standard error.
#ifndef ZOLMA_RESMORPH_CONVERTER_H
#define ZOLMA_RESMORPH_CONVERTER_H

#include <string>
#include <string_view>

namespace resmorph {

// The suffixes of an output argument: its compression (".zst", ".gz" or
// empty), its format suffix, and the stem left without both.
struct OutputName {
  std::string compression;
  std::string format;
  std::string stem;
};

// The part of the path's last component from its last dot on; empty when
// that component has no dot or is "." or "..".
std::string_view path_extension(std::string_view path);

OutputName analyse_output_name(std::string_view path);

// The text in double quotes with double quotes and backslashes escaped.
std::string quoted_path(std::string_view path);

// Runs one conversion from the command line; returns the exit status.
int resmorph_main(int argc, char **argv);

}  // namespace resmorph

#endif
