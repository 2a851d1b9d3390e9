/*
 * Folds both the message text and the handle through ICU before comparing them, so the two sides
 * match whatever case either was typed in.
 */
#include "service/mentions.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace svc {

std::string lower_case_full(std::string_view text) {
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool mentions_me(std::string_view my_handle, std::int64_t my_id, const Message& message) {
  if (message.author_id == my_id) return false;
  const std::string content = lower_case_full(message.content);
  // Without the empty check, a bare "@" anywhere in the content would count as a mention.
  if (!my_handle.empty() && content.find("@" + lower_case_full(my_handle)) != std::string::npos) return true;
  if (content.find("@everyone") != std::string::npos) return true;
  return message.reply && message.reply->author_id == my_id;
}

}  // namespace svc
