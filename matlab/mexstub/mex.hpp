// Our stand-in for the class-based MEX interface and the MATLAB Data API, for
// machines without MATLAB: arrays (numeric, logical, char, string, cell,
// structure and object arrays with properties) held by shared records, an
// array factory, argument lists, an engine that evaluates registered MATLAB
// functions and reads object properties, and the engine's exceptions. Only
// what the extension modules use is offered.
#ifndef ZOLMA_MEXSTUB_MEX_HPP
#define ZOLMA_MEXSTUB_MEX_HPP

#include <complex>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// Arrays here are thin handles on reference-counted records: copying a handle shares the elements,
// and writing through one handle shows in the others. ArrayFactory makes a record with its type
// and dimensions set, and the typed classes check that type once, when they are built from a plain
// Array, then read the matching vector. A MEX function derives from Function and receives two
// ArgumentLists that point at vectors held by its caller, so storing into an output slot is how a
// result gets back. Function reaches MATLAB through one engine shared by the whole process, which
// holds the registered functions and the lock flag.
#define MEXSTUB_CXX_API __attribute__((visibility("default")))

namespace matlab {

namespace data {

using String = std::u16string;
using MATLABString = std::optional<String>;
using ArrayDimensions = std::vector<size_t>;

// The tag decides which member of ArrayRecord holds the elements. CHAR text lies in chars, one
// unit per element, while MATLAB_STRING keeps a whole optional string per element in strings.
enum class ArrayType {
  UNKNOWN, LOGICAL, CHAR, MATLAB_STRING, DOUBLE, INT32, INT64, UINT8, UINT32, UINT64, CELL, STRUCT, OBJECT,
  SPARSE_DOUBLE
};

// Thrown by the constructors of the typed classes when the record's tag differs from the one they
// need. A module can therefore test an argument's type by trying the conversion and catching this.
class MEXSTUB_CXX_API InvalidArrayTypeException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Array;

namespace detail {
// One array's elements; the vector in use depends on the type.
struct ArrayRecord {
  // A default record is UNKNOWN and 0 x 0, so it counts as empty and none of the typed classes
  // accepts it.
  ArrayType type = ArrayType::UNKNOWN;
  ArrayDimensions dims{0, 0};
  std::vector<double> doubles;
  std::vector<int32_t> int32s;
  std::vector<int64_t> int64s;
  std::vector<uint8_t> uint8s;
  std::vector<uint32_t> uint32s;
  std::vector<uint64_t> uint64s;
  std::vector<bool> logicals;
  std::u16string chars;
  std::vector<MATLABString> strings;
  // With 2 fields, the value of field 1 in element 3 sits at 3 * 2 + 1 = 7. For an object array
  // the objects themselves are stored here.
  std::vector<Array> items;              // cells, or structure values (element-major)
  std::vector<std::string> fields;       // structure field names
  // A pointer, because std::map may not be instantiated with Array while that type is still
  // incomplete. The record owns the map and deletes it, so records are to be passed by shared_ptr
  // and not copied by value.
  std::map<std::string, Array> *props = nullptr;  // object properties
  std::string className;
  // Defined below Array, since destroying items and props needs the complete type.
  ~ArrayRecord();
};

// Left undefined on purpose of the lookup: a T without a specialization fails to compile instead
// of producing a wrongly tagged array.
template <class T> struct element_type;
template <> struct element_type<double> { static constexpr ArrayType value = ArrayType::DOUBLE; };
template <> struct element_type<int32_t> { static constexpr ArrayType value = ArrayType::INT32; };
template <> struct element_type<int64_t> { static constexpr ArrayType value = ArrayType::INT64; };
template <> struct element_type<uint8_t> { static constexpr ArrayType value = ArrayType::UINT8; };
template <> struct element_type<uint32_t> { static constexpr ArrayType value = ArrayType::UINT32; };
template <> struct element_type<uint64_t> { static constexpr ArrayType value = ArrayType::UINT64; };
template <> struct element_type<bool> { static constexpr ArrayType value = ArrayType::LOGICAL; };
template <> struct element_type<MATLABString> { static constexpr ArrayType value = ArrayType::MATLAB_STRING; };
// Mapping Array to CELL lets cell arrays use TypedArray and createArray like the numeric types.
template <> struct element_type<Array> { static constexpr ArrayType value = ArrayType::CELL; };
}  // namespace detail

// Product of the dimensions: {2, 3} gives 6, a zero anywhere gives 0, and an empty dimension list
// gives 1.
inline size_t count_of(const ArrayDimensions &d)
{
  size_t n = 1;
  for (size_t x : d) n *= x;
  return n;
}

class MEXSTUB_CXX_API Array {
public:
  // Allocates a record even for a default array, so the accessors can dereference rec_ without a
  // null check. The constructor below takes the pointer as it is and needs a non-null one.
  Array() : rec_(std::make_shared<detail::ArrayRecord>()) {}
  explicit Array(std::shared_ptr<detail::ArrayRecord> r) : rec_(std::move(r)) {}
  ArrayType getType() const { return rec_->type; }
  ArrayDimensions getDimensions() const { return rec_->dims; }
  size_t getNumberOfElements() const { return count_of(rec_->dims); }
  bool isEmpty() const { return getNumberOfElements() == 0; }
  // Const applies to the handle and not to the elements: a const Array still gives write access to
  // the shared record.
  detail::ArrayRecord &record() const { return *rec_; }
  const std::shared_ptr<detail::ArrayRecord> &shared() const { return rec_; }

protected:
  std::shared_ptr<detail::ArrayRecord> rec_;
};

// Inline because the definition sits in a header that several sources may include. For arrays
// other than objects props is null, and delete then does nothing.
inline detail::ArrayRecord::~ArrayRecord() { delete props; }

// A typed view of an array; made from an array of another type it throws.
template <class T>
class TypedArray : public Array {
public:
  // Implicit, so a plain Array can be passed where a typed one is expected. The view shares the
  // record and copies no elements.
  TypedArray(const Array &a) : Array(a)
  {
    if (a.getType() != detail::element_type<T>::value)
      throw InvalidArrayTypeException("Can't convert the Array to this TypedArray");
  }
  // The return type is deduced separately for each T, as if constexpr discards the other branches;
  // a plain if would make the return types conflict. The last branch serves T = Array.
  auto &data() const
  {
    auto &r = record();
    if constexpr (std::is_same_v<T, double>) return r.doubles;
    else if constexpr (std::is_same_v<T, int32_t>) return r.int32s;
    else if constexpr (std::is_same_v<T, int64_t>) return r.int64s;
    else if constexpr (std::is_same_v<T, uint8_t>) return r.uint8s;
    else if constexpr (std::is_same_v<T, uint32_t>) return r.uint32s;
    else if constexpr (std::is_same_v<T, uint64_t>) return r.uint64s;
    else if constexpr (std::is_same_v<T, bool>) return r.logicals;
    else if constexpr (std::is_same_v<T, MATLABString>) return r.strings;
    else return r.items;
  }
  // decltype(auto) passes on exactly what the vector returns: a reference for most types, but a
  // proxy object by value for vector<bool>. The index is not checked.
  decltype(auto) operator[](size_t i) const { return data()[i]; }
  auto begin() const { return data().begin(); }
  auto end() const { return data().end(); }
};

using StringArray = TypedArray<MATLABString>;

// A sparse double matrix: its dimensions only.
class MEXSTUB_CXX_API SparseArrayDouble : public Array {
public:
  SparseArrayDouble(const Array &a) : Array(a)
  {
    if (a.getType() != ArrayType::SPARSE_DOUBLE)
      throw InvalidArrayTypeException("Can't convert the Array to a SparseArray");
  }
};
using CellArray = TypedArray<Array>;

class MEXSTUB_CXX_API CharArray : public Array {
public:
  CharArray(const Array &a) : Array(a)
  {
    if (a.getType() != ArrayType::CHAR) throw InvalidArrayTypeException("Can't convert the Array to a CharArray");
  }
  // Narrows each UTF-16 unit to one char, so the text survives only if it is ASCII; toUTF16 keeps
  // it whole.
  std::string toAscii() const { return std::string(record().chars.begin(), record().chars.end()); }
  String toUTF16() const { return record().chars; }
};

// One element of a structure array, indexed by field name.
class MEXSTUB_CXX_API Struct {
public:
  // Holds its own share of the record, so the element stays usable after the StructArray it came
  // from is gone.
  Struct(std::shared_ptr<detail::ArrayRecord> r, size_t e) : rec_(std::move(r)), e_(e) {}
  Array &operator[](const std::string &name) const
  {
    // A linear search by name; the offset skips e_ complete groups of field values. The result is
    // a reference to the slot, so assigning to it sets the field. An unknown name throws, while e_
    // is not checked.
    for (size_t k = 0; k < rec_->fields.size(); ++k)
      if (rec_->fields[k] == name) return rec_->items[e_ * rec_->fields.size() + k];
    throw std::invalid_argument("no field " + name);
  }

private:
  std::shared_ptr<detail::ArrayRecord> rec_;
  size_t e_;
};

class MEXSTUB_CXX_API StructArray : public Array {
public:
  StructArray(const Array &a) : Array(a)
  {
    if (a.getType() != ArrayType::STRUCT) throw InvalidArrayTypeException("Can't convert the Array to a StructArray");
  }
  Struct operator[](size_t e) const { return Struct(rec_, e); }
  const std::vector<std::string> &getFieldNames() const { return record().fields; }
};

// An array of objects: element i is a 1 x 1 object.
class MEXSTUB_CXX_API ObjectArray : public Array {
public:
  ObjectArray(const Array &a) : Array(a)
  {
    if (a.getType() != ArrayType::OBJECT) throw InvalidArrayTypeException("Can't convert the Array to an ObjectArray");
  }
  // An object made by createObject has no items and stands for itself, so its index is ignored. An
  // array from createObjectArray returns the stored object.
  Array operator[](size_t i) const { return record().items.empty() ? Array(rec_) : record().items[i]; }
};

class MEXSTUB_CXX_API ArrayFactory {
public:
  template <class T>
  TypedArray<T> createArray(ArrayDimensions dims)
  {
    // The tag must be set before the TypedArray is built, because its constructor checks it.
    auto r = make(detail::element_type<T>::value, dims);
    TypedArray<T> a{Array(r)};
    // Sizes the vector to match dims, which indexing relies on. For cells the initial elements are
    // copies of one empty handle and share its record, so fill a cell by assigning to the element,
    // not by writing into its record.
    a.data().assign(count_of(dims), T{});
    return a;
  }
  template <class T, class It>
  TypedArray<T> createArray(ArrayDimensions dims, It first, It last)
  {
    TypedArray<T> a = createArray<T>(dims);
    size_t k = 0;
    // Stops at the shorter of the two ranges. For dims {2, 2} and three values, the first three
    // elements are set in column order and the fourth keeps its default.
    for (It it = first; it != last && k < a.data().size(); ++it) a.data()[k++] = static_cast<T>(*it);
    return a;
  }
  template <class T>
  TypedArray<T> createScalar(T value)
  {
    TypedArray<T> a = createArray<T>({1, 1});
    a.data()[0] = value;
    return a;
  }
  // Being a non-template, this overload wins for a String argument; the template would look for an
  // element type that does not exist. The std::string overload below widens its characters and
  // ends here.
  StringArray createScalar(const String &s)
  {
    StringArray a = createArray<MATLABString>({1, 1});
    a.data()[0] = s;
    return a;
  }
  StringArray createScalar(const std::string &s) { return createScalar(String(s.begin(), s.end())); }
  CharArray createCharArray(const std::string &s)
  {
    // One row with a column per char; empty text gives a 1 x 0 array, which isEmpty reports as
    // empty.
    auto r = make(ArrayType::CHAR, {1, s.size()});
    r->chars.assign(s.begin(), s.end());
    return CharArray(Array(r));
  }
  CellArray createCellArray(ArrayDimensions dims) { return createArray<Array>(dims); }
  StructArray createStructArray(ArrayDimensions dims, std::vector<std::string> fields)
  {
    auto r = make(ArrayType::STRUCT, dims);
    // The fields must be in place before items is sized, since the number of values is elements
    // times fields. The initial values share one empty record, so set them by assignment through
    // Struct.
    r->fields = std::move(fields);
    r->items.assign(count_of(dims) * r->fields.size(), Array());
    return StructArray(Array(r));
  }
  // An array of objects made by createObject (for test programs).
  Array createObjectArray(std::vector<Array> objects)
  {
    auto r = make(ArrayType::OBJECT, {1, objects.size()});
    r->items = std::move(objects);
    return Array(r);
  }
  // A sparse double matrix (only its shape is kept).
  Array createSparseDoubleShape(size_t m, size_t n)
  {
    // No vector is filled, so getNumberOfElements gives m * n although there are no elements to
    // read.
    return Array(make(ArrayType::SPARSE_DOUBLE, {m, n}));
  }
  // An object of a class with the given properties (for test programs).
  Array createObject(const std::string &className, std::map<std::string, Array> props)
  {
    auto r = make(ArrayType::OBJECT, {1, 1});
    r->className = className;
    // Ownership of the new map passes to the record, whose destructor deletes it.
    r->props = new std::map<std::string, Array>(std::move(props));
    return Array(r);
  }

private:
  static std::shared_ptr<detail::ArrayRecord> make(ArrayType t, ArrayDimensions dims)
  {
    auto r = std::make_shared<detail::ArrayRecord>();
    r->type = t;
    r->dims = std::move(dims);
    return r;
  }
};

}  // namespace data

namespace engine {

// Common base of the engine's errors. Handlers for the derived types must come before one for this
// type, or it takes them first.
class MEXSTUB_CXX_API Exception : public std::exception {
public:
  Exception() = default;
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char *what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

class MEXSTUB_CXX_API MATLABException : public Exception {
public:
  MATLABException(std::string id, std::string message) : Exception(std::move(message)), id_(std::move(id)) {}
  const std::string &getMessageID() const { return id_; }

private:
  std::string id_;
};

// A sibling of MATLABException, not a subtype, so a handler for MATLABException lets a
// cancellation pass through.
class MEXSTUB_CXX_API CancelledException : public Exception {
public:
  CancelledException(std::string id, std::string message) : Exception(std::move(message)), id_(std::move(id)) {}
  const std::string &getMessageID() const { return id_; }

private:
  std::string id_;
};

// The engine: MATLAB functions are registered by name; "error" raises a
// MATLABException with its first argument as the message.
class MEXSTUB_CXX_API MATLABEngine {
public:
  using function = std::function<std::vector<data::Array>(int nlhs, const std::vector<data::Array> &)>;

  std::vector<data::Array> feval(const data::String &name, int nlhs, const std::vector<data::Array> &args);
  data::Array getProperty(const data::Array &object, const data::String &name);
  // Registering a name again replaces the earlier function.
  void registerFunction(const std::string &name, function fn) { functions_[name] = std::move(fn); }
  void lockModule() { locked_ = true; }
  bool locked() const { return locked_; }

private:
  std::map<std::string, function> functions_;
  bool locked_ = false;
};

// The engine shared by every MEX function of the process.
MEXSTUB_CXX_API std::shared_ptr<MATLABEngine> processEngine();

}  // namespace engine

namespace mex {

// The outputs or inputs of one call.
class MEXSTUB_CXX_API ArgumentList {
public:
  // Keeps a bare pointer, so the vector must outlive the list. Passing the list by value is cheap,
  // and its copies still refer to the same slots.
  explicit ArgumentList(std::vector<data::Array> *items) : items_(items) {}
  size_t size() const { return items_->size(); }
  bool empty() const { return items_->empty(); }
  // Neither checks the index nor grows the vector; test size() before touching an optional
  // argument or output.
  data::Array &operator[](size_t i) { return (*items_)[i]; }
  const data::Array &operator[](size_t i) const { return (*items_)[i]; }
  auto begin() { return items_->begin(); }
  auto end() { return items_->end(); }

private:
  std::vector<data::Array> *items_;
};

class MEXSTUB_CXX_API Function {
public:
  virtual ~Function() = default;
  // The entry point a module overrides. Results are assigned into outputs, which reach the
  // caller's vector.
  virtual void operator()(ArgumentList outputs, ArgumentList inputs) = 0;
  std::shared_ptr<engine::MATLABEngine> getEngine() { return engine::processEngine(); }
  // The flag lives in the shared engine, so a lock by one function is seen through all of them.
  void mexLock() { getEngine()->lockModule(); }
};

}  // namespace mex

}  // namespace matlab

#endif
