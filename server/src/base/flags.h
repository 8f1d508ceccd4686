// Command-line options in the common single-program style: "-name" or
// "--name", the value after "=" or as the next argument, boolean options
// without a value (or with "=true"/"=false"), parsing stops at "--" or at the
// first argument that is not an option. An unknown option or a bad value
// prints the error and the usage and gives status 2; -h or -help prints the
// usage and gives status 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace base {

class FlagSet {
 public:
  explicit FlagSet(std::string program) : program_(std::move(program)) {}

  void add_string(const std::string &name, std::string *target, const std::string &usage);
  void add_int64(const std::string &name, int64_t *target, const std::string &usage);
  void add_int(const std::string &name, int *target, const std::string &usage);
  void add_double(const std::string &name, double *target, const std::string &usage);
  void add_bool(const std::string &name, bool *target, const std::string &usage);
  // An option that may be given any number of times; each value is passed on.
  void add_repeated(const std::string &name, std::function<void(const std::string &)> set,
                    const std::string &usage);

  // Parses the arguments after the program name. Returns -1 on success, or
  // the exit status the program should end with (0 for help, 2 for an error);
  // messages go to `err`.
  int parse(const std::vector<std::string> &args, std::string &err);
  // Arguments after the options.
  const std::vector<std::string> &rest() const { return rest_; }
  std::string usage() const;

 private:
  enum class Kind { String, Int64, Int, Double, Bool, Repeated };
  struct Flag {
    std::string name;
    Kind kind;
    void *target;
    std::function<void(const std::string &)> repeated;
    std::string usage;
    std::string default_text;
  };
  bool set_value(Flag &f, const std::string &value);
  Flag *find(const std::string &name);

  std::string program_;
  std::vector<Flag> flags_;
  std::vector<std::string> rest_;
};

// Integer text as the options read it: optional sign, then decimal, or
// hexadecimal after "0x", octal after a leading "0", binary after "0b".
bool parse_int64(const std::string &text, int64_t &out);

}  // namespace base
