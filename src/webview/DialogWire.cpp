/*
 * Encodes dialog questions and answers as serialized GVariant tuples and decodes them back. Each
 * received packet's type and normal form are checked before any field is read. A question is a
 * (kind, variant) pair, and its kind string, box or save, chooses the inner tuple type. An answer
 * is a button number plus an optional byte-string path. Texts pass through Clean first, so every
 * string is valid UTF-8 within kMaxQuestionText bytes.
 */
#include "webview/DialogWire.h"

#include <glib.h>

#include <memory>

namespace balvek::webview {

namespace {

constexpr char kQuestionType[] = "(sv)";
constexpr char kBoxType[] = "(ssu)";
constexpr char kSaveType[] = "(sa(ss)usbbb)";
constexpr char kAnswerType[] = "(imay)";  // a path is bytes, whatever its encoding

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Valid UTF-8 (a GVariant string must be), cut at a character boundary.
std::string Clean(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  if (result.size() > kMaxQuestionText) {
    // Cuts back to the start of the character that holds byte 16384. If a three-byte character
    // starts at byte 16383, the text keeps 16383 bytes; if byte 16384 starts a character, exactly
    // 16384 bytes remain.
    const gchar* end = g_utf8_find_prev_char(result.data(), result.data() + kMaxQuestionText + 1);
    result.resize(end ? static_cast<std::size_t>(end - result.data()) : 0);
  }
  return result;
}

std::string Serialize(GVariant* floating) {
  // g_variant_new results are floating; sinking them here gives the pointer ownership, so the
  // value is freed once its bytes are copied out.
  VariantPtr value(g_variant_ref_sink(floating));
  return std::string(static_cast<const char*>(g_variant_get_data(value.get())), g_variant_get_size(value.get()));
}

// The packet as a value of `type`, or null when it is not one in normal form.
VariantPtr Parse(std::string_view packet, const char* type) {
  GBytes* bytes = g_bytes_new(packet.data(), packet.size());
  // g_bytes_new copies the packet, so the variant does not depend on the caller's buffer, and
  // FALSE marks the data as untrusted.
  VariantPtr value(g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(type), bytes, FALSE)));
  g_bytes_unref(bytes);
  // A packet of the right type that is not in normal form is refused outright, rather than read
  // with default values in place of bad fields.
  if (!g_variant_is_normal_form(value.get())) return nullptr;
  return value;
}

std::string Text(GVariant* tuple, gsize index) {
  VariantPtr child(g_variant_get_child_value(tuple, index));
  return g_variant_get_string(child.get(), nullptr);
}

}  // namespace

std::string EncodeQuestion(const DialogQuestion& question) {
  if (const auto* box = std::get_if<MessageBoxQuestion>(&question)) {
    return Serialize(g_variant_new("(sv)", "box",
                                   g_variant_new(kBoxType, Clean(box->text).c_str(), Clean(box->caption).c_str(),
                                                 box->flags)));
  }
  const auto& save = std::get<platform::SaveFileRequest>(question);
  GVariantBuilder filters;
  g_variant_builder_init(&filters, G_VARIANT_TYPE("a(ss)"));
  for (const platform::FileFilter& filter : save.filters)
    g_variant_builder_add(&filters, "(ss)", Clean(filter.name).c_str(), Clean(filter.pattern).c_str());
  return Serialize(g_variant_new(
      "(sv)", "save",
      g_variant_new(kSaveType, Clean(save.title).c_str(), &filters, static_cast<guint32>(save.selected_filter),
                    Clean(save.default_extension).c_str(), save.overwrite_prompt, save.existing_folder_only,
                    save.refuse_read_only)));
}

std::optional<DialogQuestion> DecodeQuestion(std::string_view packet) {
  const VariantPtr outer = Parse(packet, kQuestionType);
  if (!outer) return std::nullopt;
  const std::string kind = Text(outer.get(), 0);
  VariantPtr boxed(g_variant_get_child_value(outer.get(), 1));
  VariantPtr inner(g_variant_get_variant(boxed.get()));
  // The outer v may hold any type, so the inner tuple's type is checked before any child is read;
  // an unknown kind gives nothing.
  if (kind == "box" && g_variant_is_of_type(inner.get(), G_VARIANT_TYPE(kBoxType))) {
    MessageBoxQuestion box;
    box.text = Text(inner.get(), 0);
    box.caption = Text(inner.get(), 1);
    VariantPtr flags(g_variant_get_child_value(inner.get(), 2));
    box.flags = g_variant_get_uint32(flags.get());
    return box;
  }
  if (kind == "save" && g_variant_is_of_type(inner.get(), G_VARIANT_TYPE(kSaveType))) {
    platform::SaveFileRequest save;
    const gchar *title, *extension;
    GVariantIter* filters;
    guint32 selected;
    gboolean overwrite, existing, readOnly;
    // Plain s and a(ss) hand out new string copies and a new iterator, which are freed below once
    // copied into the request.
    g_variant_get(inner.get(), kSaveType, &title, &filters, &selected, &extension, &overwrite, &existing, &readOnly);
    save.title = title;
    const gchar *name, *pattern;
    while (g_variant_iter_next(filters, "(&s&s)", &name, &pattern)) save.filters.push_back({name, pattern});
    g_variant_iter_free(filters);
    g_free(const_cast<gchar*>(title));
    save.selected_filter = selected;
    save.default_extension = extension;
    g_free(const_cast<gchar*>(extension));
    save.overwrite_prompt = overwrite;
    save.existing_folder_only = existing;
    save.refuse_read_only = readOnly;
    return save;
  }
  return std::nullopt;
}

std::string EncodeAnswer(const DialogAnswer& answer) {
  GVariant* path = answer.path ? g_variant_new_bytestring(answer.path->c_str()) : nullptr;
  // A null maybe child encodes a cancelled save, which keeps it distinct from an empty path.
  return Serialize(g_variant_new("(im@ay)", answer.button, path));
}

std::optional<DialogAnswer> DecodeAnswer(std::string_view packet) {
  const VariantPtr value = Parse(packet, kAnswerType);
  if (!value) return std::nullopt;
  DialogAnswer answer;
  GVariant* path = nullptr;
  // @ay yields a new reference, or null for nothing, so only a present path is copied and then
  // unreferenced.
  g_variant_get(value.get(), "(im@ay)", &answer.button, &path);
  if (path) {
    answer.path = g_variant_get_bytestring(path);
    g_variant_unref(path);
  }
  return answer;
}

}  // namespace balvek::webview
