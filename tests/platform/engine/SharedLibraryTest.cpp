/*
 * Opens a system library at run time, binds functions by name into typed pointers and checks how
 * misses are reported. It first uses SharedLibrary directly, then LoadLibraryApi, which fills a
 * whole table through a bind function and keeps the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/SharedLibrary.h"

namespace tc::platform {
namespace {

struct MathApi {
  double (*cos)(double) = nullptr;
  double (*sqrt)(double) = nullptr;
};

// Counts at namespace scope because BindMath is passed as a plain function pointer and can carry
// no state.
int bindCalls = 0;

void BindMath(SharedLibrary& library, MathApi& api) {
  ++bindCalls;
  library.Bind("cos", api.cos);
  library.Bind("sqrt", api.sqrt);
}

TEST(SharedLibraryTest, BindsTypedFunctionsAndSaysWhatIsMissing) {
  SharedLibrary math("libm.so.6");
  ASSERT_EQ(math.Error(), "");
  double (*cosine)(double) = nullptr;
  math.Bind("cos", cosine);
  ASSERT_TRUE(cosine);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

  // Starts out set, to show that a failed bind writes null instead of leaving the old pointer.
  double (*missing)(double) = cosine;
  math.Bind("no_such_function", missing);
  EXPECT_FALSE(missing);
  EXPECT_NE(math.Error().find("no_such_function"), std::string::npos) << math.Error();
  // The first miss is the one kept; later finds still work.
  double (*other)(double) = nullptr;
  math.Bind("another_missing_one", other);
  math.Bind("sqrt", other);
  EXPECT_NE(math.Error().find("no_such_function"), std::string::npos) << math.Error();
  ASSERT_TRUE(other);
  EXPECT_DOUBLE_EQ(other(4.0), 2.0);

  SharedLibrary absent("libtc-absent.so.0");
  EXPECT_NE(absent.Error().find("libtc-absent.so.0"), std::string::npos) << absent.Error();
  // Binding from a library that did not open also clears the pointer.
  absent.Bind("cos", cosine);
  EXPECT_FALSE(cosine);
}

TEST(SharedLibraryTest, ATableIsLoadedOnceAndAFailureLoggedOnce) {
  LogCapture log;
  const int before = bindCalls;
  std::string error = "untouched";
  const MathApi* api = LoadLibraryApi<MathApi>("libm.so.6", "No maths", &BindMath, &error);
  ASSERT_TRUE(api);
  EXPECT_DOUBLE_EQ(api->sqrt(9.0), 3.0);
  // A successful load leaves the caller's error text alone.
  EXPECT_EQ(error, "untouched");
  // The second request returns the same table without binding again, and the error argument may be
  // null.
  EXPECT_EQ(LoadLibraryApi<MathApi>("libm.so.6", "No maths", &BindMath, nullptr), api);
  EXPECT_EQ(bindCalls, before + 1);

  // Both turns must give the reason through error, though only the first one logs it.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(LoadLibraryApi<MathApi>("libtc-absent.so.0", "No maths", &BindMath, &error));
    EXPECT_NE(error.find("libtc-absent.so.0"), std::string::npos) << error;
  }
  EXPECT_EQ(bindCalls, before + 1) << "nothing to bind in a library that is not there";
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("No maths (")) << "says what is lost, then why";
}

}  // namespace
}  // namespace tc::platform
