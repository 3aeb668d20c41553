/*
 * Serves the client's own pages under the app scheme from two directories: the installed page tree
 * and the chart.js library. RegisterAppPages hands WebKit a heap copy of the roots together with
 * Serve. For each request Serve strips the origin, query and fragment, asks ResolveAppPage for a
 * real file, and streams it with a type picked from its extension. ResolveAppPage refuses any path
 * that is not plain file names leading to a regular file inside a root, and every refusal or read
 * failure reaches the page as a not-found error.
 */
#include "webview/AppPages.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

namespace balvek::webview {

namespace {

constexpr std::string_view kAppOrigin = "balvek://app";

// Splits on '/': "a//b" gives "a", "" and "b", while a single trailing slash adds no empty segment
// and an empty path gives none.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

// Compares whole components, so with root /a/b the file /a/b/c.html is inside but /a/bc and /a/b
// itself are not; the root is canonicalized here and the file is expected already canonical.
bool Inside(const std::filesystem::path& file, const std::filesystem::path& root) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::canonical(root, error);
  if (error) return false;
  auto [rootEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  return rootEnd == base.end() && fileAt != file.end();
}

// The match is case-sensitive: ".HTML" gets application/octet-stream.
const char* MimeType(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html") return "text/html";
  if (extension == ".js" || extension == ".mjs") return "text/javascript";
  if (extension == ".css") return "text/css";
  if (extension == ".json") return "application/json";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".png") return "image/png";
  return "application/octet-stream";
}

void Fail(WebKitURISchemeRequest* request, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void Serve(WebKitURISchemeRequest* request, gpointer data) {
  const AppPageRoots& roots = *static_cast<const AppPageRoots*>(data);
  std::string_view address = webkit_uri_scheme_request_get_uri(request);
  if (!address.starts_with(kAppOrigin)) return Fail(request, "no such page");
  address.remove_prefix(kAppOrigin.size());
  address = address.substr(0, address.find_first_of("?#"));
  const std::optional<std::filesystem::path> file = ResolveAppPage(roots, address);
  if (!file) return Fail(request, "no such page");
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(*file, error);
  GFile* handle = g_file_new_for_path(file->c_str());
  GFileInputStream* stream = g_file_read(handle, nullptr, nullptr);
  g_object_unref(handle);
  // A size that cannot be read fails the request even when the stream opened.
  if (error || !stream) {
    if (stream) g_object_unref(stream);
    return Fail(request, "the page cannot be read");
  }
  webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream), static_cast<gint64>(size), MimeType(*file));
  g_object_unref(stream);
}

}  // namespace

AppPageRoots AppPageRootsFor(const std::string& programPath) {
  // With programPath /usr/bin/balvek the prefix is /usr, so pages are looked up in
  // /usr/share/balvek/pages.
  const std::filesystem::path prefix = std::filesystem::path(programPath).parent_path().parent_path();
  return {prefix / "share" / "balvek" / "pages", "/usr/share/javascript/chart.js"};
}

std::optional<std::filesystem::path> ResolveAppPage(const AppPageRoots& roots, std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  std::string named(path.substr(1));
  // A trailing slash or a bare "/" asks for the folder's index.html.
  if (named.empty() || named.back() == '/') named += "index.html";  // a page's folder
  const std::vector<std::string_view> segments = Segments(named);
  for (const std::string_view segment : segments) {
    // Empty, dot and parent segments, and any holding '%', a backslash or NUL, are refused before
    // any file system call.
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find_first_of(std::string_view("%\\\0", 3)) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  // At least two segments are needed, so "/" and "/index.html" resolve to nothing while "/review/"
  // can.
  if (segments.size() < 2) return std::nullopt;
  std::filesystem::path root = roots.pages;
  std::size_t first = 0;
  // /javascript/chart.js/x.js maps to x.js under the chart.js root, with the two prefix segments
  // dropped.
  if (segments[0] == "javascript" && segments[1] == "chart.js") {
    root = roots.chartJs;
    first = 2;
  }
  std::filesystem::path file = root;
  for (std::size_t i = first; i < segments.size(); ++i) file /= std::string(segments[i]);
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(file, error);
  // canonical resolves links, so the containment check applies to where the file really is;
  // directories and missing files give nothing.
  if (error || !Inside(real, root) || !std::filesystem::is_regular_file(real, error)) return std::nullopt;
  return real;
}

void RegisterAppPages(WebKitWebContext* context, const AppPageRoots& roots) {
  // The context owns this copy and deletes it when it goes.
  auto* kept = new AppPageRoots(roots);
  // The destroy callback frees the copy when the scheme's context goes.
  webkit_web_context_register_uri_scheme(context, kAppScheme, Serve, kept,
                                         [](gpointer data) { delete static_cast<AppPageRoots*>(data); });
  // Only the client opens these pages: other pages can neither show nor link to them.
  webkit_security_manager_register_uri_scheme_as_display_isolated(webkit_web_context_get_security_manager(context),
                                                                  kAppScheme);
}

}  // namespace balvek::webview
