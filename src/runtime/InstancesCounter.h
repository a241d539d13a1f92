#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>

namespace tc {

// Counts live objects per class by hand, to find leaks: MarkAdd when one is made, MarkDispose
// when it goes, PrintInfo for the classes whose count is not 0.
class InstancesCounter {
 public:
  template <class T>
  static void MarkAdd(const T& object) {
    MarkAddByName(ShortName(typeid(object)));
  }
  template <class T>
  static void MarkDispose(const T& object) {
    MarkDisposeByName(ShortName(typeid(object)));
  }
  static void MarkAddByName(std::string_view className);
  // A class never marked is logged as an error and left alone; a count may go below 0.
  static void MarkDisposeByName(std::string_view className);
  // One error line per class whose count is not 0.
  static void PrintInfo();

  static const std::map<std::string, int64_t, std::less<>>& Counts() { return Instances(); }
  static void Reset() { Instances().clear(); }

  // The class name without its namespaces ("tc::Timer" gives "Timer").
  static std::string ShortName(const std::type_info& type);

 private:
  static std::map<std::string, int64_t, std::less<>>& Instances();
};

}  // namespace tc
