/*
 * Keeps one process-wide table of signed counts, keyed by short class name. Marking goes through
 * ShortName to a lookup in Instances(). Classes that share a name in different namespaces
 * therefore share one count.
 */
#include "runtime/InstancesCounter.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/engine/Log.h"
#include "runtime/Format.h"

namespace tc {

// A function-local static is built on first use, so marks made during static initialisation find a
// ready map.
std::map<std::string, int64_t, std::less<>>& InstancesCounter::Instances() {
  static std::map<std::string, int64_t, std::less<>> instances;
  return instances;
}

std::string InstancesCounter::ShortName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates with malloc, hence std::free as the deleter; on failure the mangled
  // name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Namespaces end at the last "::" before any template arguments.
  const size_t args = name.find('<');
  // "tc::Pool<tc::Tile>" gives "Pool<tc::Tile>". Without '<', args is npos and the whole name is
  // searched.
  const size_t scope = name.rfind("::", args);
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

void InstancesCounter::MarkAddByName(std::string_view className) {
  auto& instances = Instances();
  const auto it = instances.find(className);
  if (it == instances.end()) {
    instances.emplace(std::string(className), 1);
  } else {
    ++it->second;
  }
}

void InstancesCounter::MarkDisposeByName(std::string_view className) {
  auto& instances = Instances();
  const auto it = instances.find(className);
  if (it == instances.end()) {
    platform::Log::Error("Entry not found " + std::string(className));
    return;
  }
  --it->second;
}

void InstancesCounter::PrintInfo() {
  for (const auto& [name, count] : Instances()) {
    if (count != 0) platform::Log::Error(Format("class {0} count {1}", name, count));
  }
}

}  // namespace tc
