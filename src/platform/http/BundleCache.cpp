/*
 * Keeps downloaded bundles on disk as one file per version, at root/name/hash, and turns bundle
 * JSON into scenes the engine can read as data. A version is named by a 16-byte hash written as 32
 * lowercase hex digits, and cache calls that take a name check it with IsSafeName before building
 * a path from it. Loading a shipped bundle takes another path: it reads engine data rather than
 * the cache, parses it at once, then lets an Update hook finish the request some frames later.
 * Scenes are mounted just before the request finishes, so they are in place by the time it reports
 * done.
 */
#include "platform/http/BundleCache.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc::platform {

namespace {

// Gives -1 for a character that is not a hex digit; 'c' and 'C' both give 12.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Not owned: whoever installs a cache keeps it alive until it is replaced.
BundleCache* installed = nullptr;

}  // namespace

// Takes two digits per byte, high half first: "1f" gives 1 * 16 + 15 = 31. Text of the wrong
// length or with a bad digit gives a default hash, never a partly filled one.
BundleHash BundleHash::Parse(std::string_view text) {
  BundleHash hash;
  if (text.size() != 32) return hash;
  for (size_t i = 0; i < 16; ++i) {
    const int hi = HexValue(text[2 * i]);
    const int lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return BundleHash();
    hash.bytes_[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return hash;
}

// The first 16 bytes of the SHA-256 digest; the rest is dropped to fit the hash's size.
BundleHash BundleHash::Of(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  BundleHash hash;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
      length < 16) {
    return hash;
  }
  for (size_t i = 0; i < 16; ++i) hash.bytes_[i] = digest[i];
  return hash;
}

// A hash with every byte zero counts as no hash, and the cache refuses it.
bool BundleHash::IsValid() const {
  for (uint8_t b : bytes_) {
    if (b != 0) return true;
  }
  return false;
}

std::string BundleHash::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (uint8_t b : bytes_) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

BundleCache::BundleCache(std::filesystem::path root) : root_(std::move(root)) {}

// A relative XDG_CACHE_HOME is ignored, so the cache does not move with the working directory;
// that happens only when HOME is unset or empty too.
std::filesystem::path BundleCache::DefaultRoot() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    return std::filesystem::path(xdg) / "tilecase" / "bundles";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".cache" / "tilecase" / "bundles";
}

// Refusing a leading dot shuts out "." and "..", and the character set has no path separator, so
// an accepted name stays a single path component.
bool BundleCache::IsSafeName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool BundleCache::Ready() {
  std::error_code ec;
  std::filesystem::create_directories(root_, ec);
  // create_directories returns false for a folder that already exists, so the answer comes from
  // this test instead.
  return std::filesystem::is_directory(root_, ec);
}

std::filesystem::path BundleCache::PathOf(std::string_view bundleName,
                                          const BundleHash& hash) const {
  return root_ / std::string(bundleName) / hash.ToString();
}

bool BundleCache::IsVersionCached(std::string_view bundleName, const BundleHash& hash) const {
  if (!IsSafeName(bundleName) || !hash.IsValid()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOf(bundleName, hash), ec);
}

std::vector<BundleHash> BundleCache::CachedVersions(std::string_view bundleName) const {
  std::vector<BundleHash> versions;
  if (!IsSafeName(bundleName)) return versions;
  std::error_code ec;
  // A missing folder sets `ec` and skips the loop, giving an empty list.
  for (std::filesystem::directory_iterator it(root_ / std::string(bundleName), ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const BundleHash hash = BundleHash::Parse(it->path().filename().string());
    // Comparing the text again drops names with uppercase digits, which parse but are not the
    // names PathOf builds. A leftover ".part" file already fails on its length.
    if (hash.IsValid() && hash.ToString() == it->path().filename().string()) {
      versions.push_back(hash);
    }
  }
  return versions;
}

// False also when there was no such file; the bundle's folder is left in place.
bool BundleCache::ClearCachedVersion(std::string_view bundleName, const BundleHash& hash) {
  if (!IsSafeName(bundleName) || !hash.IsValid()) return false;
  std::error_code ec;
  return std::filesystem::remove(PathOf(bundleName, hash), ec);
}

bool BundleCache::Store(std::string_view bundleName, const BundleHash& hash,
                        std::string_view bytes) {
  if (!IsSafeName(bundleName) || !hash.IsValid() || !Ready()) return false;
  std::error_code ec;
  const std::filesystem::path dir = root_ / std::string(bundleName);
  // A failure here is not tested: the stream below then cannot open, and the write check reports
  // it.
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path target = PathOf(bundleName, hash);
  // Written beside the target so that the rename stays within one folder and no half-written file
  // appears under the final name.
  const std::filesystem::path temp = target.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      Log::Error("BundleCache: could not write " + temp.string());
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    // Logged before the removal, which reuses `ec` and would overwrite the message.
    Log::Error("BundleCache: could not keep " + target.string() + ": " + ec.message());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> BundleCache::Load(std::string_view bundleName,
                                             const BundleHash& hash) const {
  if (!IsVersionCached(bundleName, hash)) return std::nullopt;
  std::ifstream in(PathOf(bundleName, hash), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

BundleCache& BundleCache::Current() {
  if (installed) return *installed;
  static BundleCache cache(DefaultRoot());
  return cache;
}

// Returns the cache installed before, so a caller can put it back; null returns Current to the
// default one.
BundleCache* BundleCache::SetCurrent(BundleCache* cache) {
  BundleCache* previous = installed;
  installed = cache;
  return previous;
}

// Malformed JSON or a missing "scenes" array fails the whole bundle, while a bad entry is only
// skipped. The entry {"name": "A", "objects": []} becomes scene A with the text {"objects":[]}.
std::optional<AssetBundle> AssetBundle::Parse(std::string_view bytes) {
  Json j;
  std::string error;
  if (!TryParseJson(bytes, "bundle", j, error)) {
    Log::Error("AssetBundle: " + error);
    return std::nullopt;
  }
  if (!j.is_object()) return std::nullopt;
  const auto scenes = j.find("scenes");
  if (scenes == j.end() || !scenes->is_array()) return std::nullopt;
  AssetBundle bundle;
  for (const auto& entry : *scenes) {
    if (!entry.is_object()) continue;
    const auto name = entry.find("name");
    if (name == entry.end() || !name->is_string()) continue;
    // The name becomes a data file name: it must stay one plain file name.
    const std::string& text = name->get_ref<const std::string&>();
    if (!BundleCache::IsSafeName(text)) continue;
    // Erasing from a copy keeps `text` valid, since it refers to the name inside the original
    // entry.
    Json scene = entry;
    scene.erase("name");
    bundle.scenes.push_back({text, scene.dump()});
  }
  return bundle;
}

void AssetBundle::Mount(const SceneEntry& scene) {
  Engine::Current().PutData("scenes/" + scene.name + ".json", scene.text);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string_view path) {
  Engine* engine = Engine::CurrentOrNull();
  const std::string folder = std::string(kShippedFolder) + "/";
  // One plain name inside the folder: nothing else of the data, nor of the disk, is read.
  if (!engine || !path.starts_with(folder) || !BundleCache::IsSafeName(path.substr(folder.size()))) {
    Log::Error("AssetBundle.LoadFromFileAsync: not a shipped bundle: " + std::string(path));
    return nullptr;
  }
  auto request = std::make_shared<AssetBundleCreateRequest>();
  std::string error;
  // A failed read or parse still returns a request; it runs its frames and finishes without a
  // bundle.
  if (const auto bytes = engine->ReadData(path, &error)) {
    request->bundle_ = Parse(*bytes);
    if (!request->bundle_) Log::Error("AssetBundle.LoadFromFileAsync: not a bundle: " + std::string(path));
  } else {
    Log::Error("AssetBundle.LoadFromFileAsync: " + error);
  }
  // The hook's id is known only after AddHook returns, so the lambda shares a slot that is filled
  // afterwards. Its copy of `request` keeps the request alive even if the caller drops theirs.
  auto hook = std::make_shared<int>(0);
  *hook = engine->AddHook(LoopHook::Update, [request, hook, engine] {
    if (request->Advance()) engine->RemoveHook(*hook);
  });
  return request;
}

bool AssetBundleCreateRequest::Advance() {
  if (IsDone()) return true;
  // Progress stays below 1 here; the call that reaches kLoadFrames mounts the scenes and finishes.
  if (++frame_ < kLoadFrames) {
    SetProgress(static_cast<float>(frame_) / static_cast<float>(kLoadFrames));
    return false;
  }
  if (bundle_) {
    for (const AssetBundle::SceneEntry& scene : bundle_->scenes) AssetBundle::Mount(scene);
  }
  Finish();
  return true;
}

}  // namespace tc::platform
