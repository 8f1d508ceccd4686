// The engine of our class-based MEX stand-in (see mex.hpp).
#include "mex.hpp"

namespace matlab::engine {

namespace {

// Each UTF-16 unit becomes one char, so names outside ASCII do not survive the conversion.
std::string narrow(const data::String &s)
{
  return std::string(s.begin(), s.end());
}

std::string text_of(const data::Array &a)
{
  if (a.getType() == data::ArrayType::CHAR) return data::CharArray(a).toAscii();
  if (a.getType() == data::ArrayType::MATLAB_STRING && a.getNumberOfElements() > 0) {
    const data::MATLABString &s = data::StringArray(a)[0];
    return s ? narrow(*s) : std::string();
  }
  return {};
}

}  // namespace

std::vector<data::Array> MATLABEngine::feval(const data::String &name, int nlhs,
                                             const std::vector<data::Array> &args)
{
  const std::string n = narrow(name);
  // Registered functions come first, so a registered "error" takes the place of the built-in one
  // below, which turns its first argument into the exception's message.
  auto it = functions_.find(n);
  if (it != functions_.end()) return it->second(nlhs, args);
  if (n == "error") throw MATLABException("", args.empty() ? std::string() : text_of(args[0]));
  throw MATLABException("MATLAB:UndefinedFunction", "Undefined function '" + n + "'.");
}

data::Array MATLABEngine::getProperty(const data::Array &object, const data::String &name)
{
  const std::string n = narrow(name);
  // The tests run left to right: record() is read only once the type is known to be OBJECT, and an
  // object without a property list is reported like one that lacks the property.
  if (object.getType() != data::ArrayType::OBJECT || !object.record().props ||
      !object.record().props->count(n))
    throw MATLABException("MATLAB:noSuchMethodOrField", "Unrecognized property '" + n + "'.");
  return object.record().props->at(n);
}

std::shared_ptr<MATLABEngine> processEngine()
{
  static auto engine = std::make_shared<MATLABEngine>();
  return engine;
}

}  // namespace matlab::engine
