// The message table: the texts that explain a failed DEFS-to-MIB conversion, in English
// and Japanese.
#ifndef KVQO_RES_MESSAGES_H_
#define KVQO_RES_MESSAGES_H_

#include <string>

struct MessageEntry {
  int id;
  const char* english;
  const char* japanese_utf8;
};

inline constexpr int kMsgMakeMibFailed = 2001;
inline constexpr int kMsgFileOpen = 2002;
inline constexpr int kMsgAlloc = 2003;
inline constexpr int kMsgFileFormat = 2004;
inline constexpr int kMsgFileNotFound = 2005;
inline constexpr int kMsgInvalidFile = 2006;
inline constexpr int kMsgEnvironment = 2007;
inline constexpr int kMsgPopen = 2008;
inline constexpr int kMsgFatal = 2009;
inline constexpr int kMsgParameter = 2010;
inline constexpr int kMsgUndefinedParent = 2011;
inline constexpr int kMsgMissingDefs = 2012;
inline constexpr int kMsgUndefinedType = 2013;

// The entry of `id`, or nullptr when the table has none.
const MessageEntry* FindMessage(int id);

// The text of `id` in the user's language and code set; "" for an id without a text.
std::string LoadMessage(int id);

#endif  // KVQO_RES_MESSAGES_H_
