#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/EnumUtils.h"

#include "platform/engine/Archive.h"
#include "ui/Window.h"

namespace tc {

// How each window class takes its context from JSON, for opening any window by name without
// its usual opener (the headless window pictures). A class that takes no context is absent.
// A plain window whose context goes to a component beside it is registered under that
// component's name.
class WindowContexts {
 public:
  // Hands the context to a window just opened; false with `error` set when the JSON is not a
  // context of that window.
  using InitFn = std::function<bool(Window& window, const platform::Json& context, std::string& error)>;
  struct Entry {
    std::string className;
    std::string contextName;
    InitFn init;
  };

  static void Register(std::string className, std::string contextName, InitFn init);
  // A window class taking IWindowContext<T>, T read from JSON with its record's keys.
  template <class W, class T>
  static void Register(std::string className, std::string contextName) {
    Register(std::move(className), std::move(contextName),
             [](Window& window, const platform::Json& json, std::string& error) {
               auto* receiver = dynamic_cast<W*>(&window);
               if (!receiver) return true;
               T context{};
               if constexpr (std::is_enum_v<T>) {
                 // An enumeration is given by its name, as logs and data write it.
                 if (json.is_string()) {
                   const auto value = EnumUtils::TryParse<T>(json.get<std::string>());
                   if (!value) {
                     error = "no " + std::string(EnumTableFor<T>().typeName) + " named " +
                             json.get<std::string>();
                     return false;
                   }
                   static_cast<IWindowContext<T>&>(*receiver).Init(*value);
                   return true;
                 }
               }
               try {
                 platform::ReadValue(json, context, platform::ReadSite{"--context"});
               } catch (const std::exception& e) {
                 error = e.what();
                 return false;
               }
               static_cast<IWindowContext<T>&>(*receiver).Init(context);
               return true;
             });
  }
  static const Entry* Find(std::string_view className);
  // The entry of the window's class, else of the first component beside it that has one;
  // null when the window takes no context.
  static const Entry* FindFor(const Window& window);
  // The registered name of the window's component type ("ErrorWindow").
  static std::string ClassOf(const Window& window);
};

}  // namespace tc
