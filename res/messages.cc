/*
 * Holds the fixed table of texts that explain a failed conversion, keyed by the numeric ids
 * declared in messages.h, with an English and a Japanese text for each. FindMessage scans the
 * table linearly for an entry whose id matches. LoadMessage builds on FindMessage and passes both
 * texts of the entry to platform::LocalizedText, which picks the one for the user's language and
 * code set. The table has static storage, so a pointer returned by FindMessage stays valid for the
 * whole program. An id the table lacks gives nullptr from FindMessage and an empty string from
 * LoadMessage.
 */
#include "res/messages.h"

#include "platform/platform.h"

namespace {

// Continuation lines start with six blanks, the width of the "%d: " prefix of a four-digit
// id, so that a text lines up under the first line in mib.err. Blanks at the ends of lines
// belong to the texts. A null Japanese text means the English one is used there too.
constexpr MessageEntry kMessages[] = {
    {2001, "Fail to make the MIB file. code = %d detail = %d line = %d msg=%s", nullptr},
    {2002, "File Open Error", "ファイルのオープンに失敗しました。"},
    {2003, "Alloc Error", "メモリの獲得に失敗しました。"},
    {2004, "File Format Error", "ファイルのフォーマットに誤りがあります。"},
    {2005, "File Not Found", "ファイルが存在しません。"},
    {2006, "Invalid File", "ファイルに誤りがあります。"},
    {2007, "Environment Error", "環境に誤りがあります。"},
    {2008, "popen() Error", "popen()でエラーが発生しました。"},
    {2009, "Fatal Error", "致命的なエラーが発生しました。"},
    {2010, "Parameter Error", "パラメタエラーが発生しました。"},
    {2011,
     "An undefined MIB object (PARENT-MIB-OBJECT of a detailed error)\r\n"
     "      must be referred to by defining the object (MIB-OBJECT of a detailed error). \r\n"
     "      * Please confirm be errorless to the referred MIB object name. \r\n"
     "      * Please specify not the figure but the object name for a high-ranking MIB\r\n"
     "        object by defining the object of the object when the referred MIB object\r\n"
     "        is a numerical value. \r\n"
     "          Example 1.  NG ::= { iso(0) member-body(2)} \r\n"
     "                      OK ::= { iso member-body(2)}\r\n"
     "          Example 2.  NG null OBJECT IDENTIFIER ::= { 0 0 }\r\n"
     "                      OK null OBJECT IDENTIFIER ::= { ccitt 0 }\r\n"
     "      * Is the file of the MIB module specified for FROM of the IMPORT\r\n"
     "        phrase correct, and confirm whether the referred MIB object is\r\n"
     "        defined in that, please. ",
     "オブジェクト(エラー詳細のMIB-OBJECT)の定義で、未定義の\r\n"
     "      MIBオブジェクト(エラー詳細のPARENT-MIB-OBJECT)が参照さ\r\n"
     "      れています。\r\n"
     "      ・参照されているMIBオブジェクト名に誤りがないか確認し\r\n"
     "        てください。\r\n"
     "      ・参照されているMIBオブジェクトが数値の場合、対象の\r\n"
     "        オブジェクトの定義で上位のMIBオブジェクトには数字\r\n"
     "        ではなくオブジェクト名を指定してください。\r\n"
     "          例1. ×  ::= { iso(0) member-body(2)}\r\n"
     "               ○  ::= { iso member-body(2)}\r\n"
     "          例2. ×  null OBJECT IDENTIFIER ::= { 0 0 }\r\n"
     "               ○  null OBJECT IDENTIFIER ::= { ccitt 0 }\r\n"
     "      ・IMPORT句のFROMに指定しているMIBモジュールのファイル\r\n"
     "        が正しいか、また、その中で、参照しているMIBオブジェ\r\n"
     "        クトが定義されているか確認してください。"},
    {2012,
     "The error occurred when MIB was enhanced. \r\n"
     "      The file necessary for the analysis of this file doesn't exist. \r\n"
     "      Please execute the MIB enhancing again after correcting the error\r\n"
     "      that occurs by enhancing MIB file described in following error\r\n"
     "      details information. ",
     "MIB拡張時にエラーが発生しました。\r\n"
     "      当ファイルの解析に必要なファイルが存在しません。\r\n"
     "      下記エラー詳細情報に記載されている拡張MIBファイルで発生して\r\n"
     "      いるエラーを修正後、再度MIB拡張を実行してください。"},
    {2013, "There is undefined type. ", "未定義のtypeがあります。"},
};

}  // namespace

// Visits the thirteen entries in table order. With ids 2001 to 2013, FindMessage(2005) returns the
// fifth entry, while 2014 or 0 matches nothing and falls through to nullptr.
const MessageEntry* FindMessage(int id) {
  for (const MessageEntry& entry : kMessages) {
    // Returns the address of the table element itself, which the caller must neither free nor
    // modify.
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

std::string LoadMessage(int id) {
  // The lookup comes first so that an unknown id never sends null texts on to LocalizedText.
  const MessageEntry* entry = FindMessage(id);
  // An unknown id yields the empty string, which callers cannot tell apart from a text that is
  // empty.
  if (entry == nullptr) return std::string();
  // Both variants go to the platform layer to choose between. The Japanese pointer may be null, as
  // it is for 2001.
  return platform::LocalizedText(entry->english, entry->japanese_utf8);
}
