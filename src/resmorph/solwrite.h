// The converter's three writers of a SolutionFile: a one-line JSON solution
// document, a task file (tar archive) holding the information items and the
// solutions, and a plain-text report. Each writes through an output stream
// and raises nothing of its own: the stream's errors (with badbit in its
// exception mask) and out-of-memory errors pass to the caller.
#ifndef ZOLMA_RESMORPH_SOLWRITE_H
#define ZOLMA_RESMORPH_SOLWRITE_H

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "resmorph/solfile.h"

namespace resmorph {

// The "$schema" value of every JSON solution document.
extern const char *const json_solution_schema;

// The word of a status key character: "bas", "supbas", "low", "upr",
// "fix", "inf", or "unk" for any other character.
std::string_view status_key_word(char key) noexcept;

std::ostream &write_json_solution(std::ostream &os, const SolutionFile &sf);

void write_task_file(std::ostream &os, const SolutionFile &sf);

void write_text_report(std::ostream &os, const SolutionFile &sf);

// A name in the quoted display form of the text report.
std::string quote_name(std::string_view name);

// Primal and dual words of a solution status and of a problem status text.
std::pair<std::string_view, std::string_view> solution_status_words(std::string_view solsta);
std::pair<std::string_view, std::string_view> problem_status_words(std::string_view prosta);

}  // namespace resmorph

#endif
