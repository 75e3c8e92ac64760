// Each message is its Chinese text in UTF-8, and what a file or a pipe gets
// of it is exactly its Big5 form, converted here independently with iconv:
// no character of a message may be one Big5 lacks.
#include <gtest/gtest.h>

#include <string>

#include "shell/console.h"
#include "tests/unit/iconv_big5.h"
#include "text/messages.h"

namespace {

// Converts the expected UTF-8 text to Big5 through iconv rather than through the program's own
// conversion, so a match with shell::file_form comes from two separate routes agreeing.
std::string to_big5(const std::string& utf8) { return unit_test::iconv_big5(utf8); }

// Pairs one message of the program with the UTF-8 text it must hold. bytes is the address of the
// message variable in text, so the test reads the message through *bytes when it runs.
struct Message {
    const char* const* bytes;  // the program's own
    // Printf placeholders such as %s, %u, %zu, %lu and %c stay as written, because the test
    // converts the unformatted template and never fills them in.
    const char* utf8;
};

// Each listed message is checked both ways below. The ASCII-only entries, kVersion and kBuildDate,
// must come out byte for byte unchanged, since Big5 keeps ASCII as it is.
const Message kMessages[] = {
    {&text::kVersion, "1.6"},
    {&text::kBuildDate, "20091104"},
    {&text::kBanner, "Nodrel v%s(%s) 正在執行."},
    {&text::kTagline, "清除隨身碟上的 autorun 類惡意程式。"},
    {&text::kSystemDrive, "您的系統磁碟是 %s:\\"},
    {&text::kSystemNotScanned, "系統磁碟將不會被掃描"},
    {&text::kSearching, "正在搜尋可移除式磁碟...."},
    {&text::kScanFinished, "掃描程序結束。"},
    {&text::kNoDriveFound, "找不到任何可移除式磁碟，程式結束。"},
    {&text::kUsage1, "用法: nodrel.exe [/repair]"},
    {&text::kUsage2,
     "清除隨身碟上的 autorun 類惡意程式：掃描系統磁碟以外的每個可移除式與固定式磁碟，"
     "刪除隱藏的 autorun.inf 與隱藏的執行檔，並列出其它可疑的檔案讓您檢查。"},
    {&text::kUsage3, "本程式不需要任何參數，直接執行即可；掃描結束後按任意鍵離開。"},
    {&text::kUsage4, "詳細說明請見隨附的使用說明 guide.zh-TW.txt。"},
    {&text::kScanning, "正在掃描 %s"},
    {&text::kStep1Heading, "步驟 1: 掃描 autorun.inf:"},
    {&text::kUnreadableAutorun,
     "發現無法讀取的 autorun.inf，它沒有威脅性，並且可能是由特定防毒工具所建立的。"},
    {&text::kStep2Heading, "步驟 2: 掃描隱藏執行檔:"},
    {&text::kStep3Heading, "步驟 3: 掃描任何位於隱藏目錄中的執行檔:"},
    {&text::kStep4Heading, "步驟 4: 比對隱藏目錄與執行檔:"},
    {&text::kStep5Heading, "步驟 5: 掃描任何其它可疑執行檔:"},
    {&text::kRemoved, "%s 已移除"},
    {&text::kNotRemoved, "%s 無法移除，請自行檢查。"},
    {&text::kFound, "找到 %s"},
    {&text::kWarning1, "警告: 找到可疑執行檔"},
    {&text::kWarning2, "由於這些檔案不完全符合特徵判斷，因此並未自動刪除"},
    {&text::kWarning3, "但您應主動確認上述檔案是否具危險性後再使用該磁碟。"},
    {&text::kNameLeftForUser, "%s 名稱含有無法安全處理的字元，已略過，請自行檢查。"},
    {&text::kLinkLeftForUser, "%s 是連結，或通往此磁碟以外的位置，已略過，請自行檢查。"},
    {&text::kUnexaminedLeftForUser, "%s 無法檢查（路徑過長、已不存在，或在列出後已變更），已略過，請自行檢查。"},
    {&text::kFolderNotListed, "%s 無法列出其中的檔案，請自行檢查。"},
    {&text::kWorkFileUnreadable, "無法開啟工作檔 %s，略過這份清單。"},
    {&text::kWorkFileStuck, "無法刪除舊的工作檔 %s，略過此磁碟。"},
    {&text::kInterpreterStopped,
     "命令直譯器 cmd.exe 未在 %u 秒內結束，已將其終止，%s 的其餘部分已略過，請自行檢查。"},
    {&text::kInterpreterNotStopped,
     "命令直譯器 cmd.exe 未在 %u 秒內結束，也無法將其終止，%s 的其餘部分已略過，請自行檢查。"},
    {&text::kDriveGone, "%s 在掃描中被移除或更換（可能已被拔出），其餘部分已略過，請自行檢查。"},
    {&text::kRemovalUnknown, "%s 無法確認是否已移除，請自行檢查。"},
    {&text::kNoMedium, "%s 中沒有媒體或尚未就緒，已略過。"},
    {&text::kRootNotListed, "%s 無法列出其中的檔案，已略過，請自行檢查。"},
    {&text::kWorkFileStuckInStep, "無法刪除舊的工作檔 %s，略過這份清單。"},
    {&text::kInterpreterNotStarted, "無法啟動命令直譯器 cmd.exe（錯誤 %lu），這一批命令沒有執行。"},
    {&text::kAutorunCommand, "  執行命令: %s"},
    {&text::kAutorunMoreCommands, "  另有 %zu 個命令未列出。"},
    {&text::kStartedFilesNotLooked, "捷徑與 autorun.inf 指向的檔案太多，只檢查了前 %zu 個，%s 上其餘的檔案請自行檢查。"},
    {&text::kUsageRepair,
     "加上 /repair 時，另外移除經證實屬於蠕蟲的捷徑與它們執行的檔案，並重新顯示被它隱藏的資料夾與檔案。"},
    {&text::kRepairHeading, "修復: 移除蠕蟲的捷徑與它們執行的檔案，重新顯示被隱藏的項目:"},
    {&text::kShownAgain, "%s 已重新顯示"},
    {&text::kNotShownAgain, "%s 無法重新顯示，請自行檢查。"},
    {&text::kShownAgainUnknown, "%s 無法確認是否已重新顯示，請自行檢查。"},
    {&text::kAttribUnavailable, "找不到系統的 attrib.exe（%s），被隱藏的項目未重新顯示，請自行檢查。"},
    {&text::kRepairHint, "提示: 執行 nodrel.exe /repair 可移除蠕蟲的捷徑與它們執行的檔案，並重新顯示被隱藏的資料夾。"},
    {&text::kLogonHeading, "這台電腦登入時會執行下列可疑的項目:"},
    {&text::kLogonEntry, "登入項目 %s: %s"},
    {&text::kLogonStartsWorm, "  它執行的 %s 與 %s 內容相同：這台電腦會再次執行在 %c: 上找到的蠕蟲。"},
    {&text::kLogonStartsRemovable, "  它執行可移除式磁碟上的 %s。"},
    {&text::kLogonStartsHidden, "  它以指令碼主機或 rundll32 等程式執行隱藏的 %s。"},
    {&text::kLogonFileUnreadable, "  無法讀取 %s 的內容，無法與隨身碟上的蠕蟲比對，請自行檢查。"},
    {&text::kLogonTooMany, "%s 中的登入項目太多，只檢查了前 %zu 個，其餘的請自行檢查。"},
    {&text::kLogonAdvice1, "上述項目會在每次登入時執行，可能把蠕蟲再寫回隨身碟。本程式沒有變更這台電腦的任何設定或檔案。"},
    {&text::kLogonAdvice2, "請結束該程式，刪除該登入項目與它執行的檔案，再對每個插過這台電腦的隨身碟執行 nodrel.exe /repair（步驟見使用說明）。"},
};

TEST(Text, EveryMessageGoesToAFileAsItsBig5Form) {
    for (const Message& message : kMessages) {
        // Confirms that the program's message source holds exactly this UTF-8 text, so the Big5
        // comparison that follows starts from the same characters.
        EXPECT_EQ(std::string(*message.bytes), message.utf8);
        const std::string written = shell::file_form(*message.bytes, shell::Layout::kLine);
        // kLine output must equal the iconv result exactly, so for these messages the file form
        // adds no extra bytes of its own.
        EXPECT_EQ(written, to_big5(message.utf8)) << message.utf8;
        // None of the expected texts contains '?', so any '?' in the output can only come from the
        // conversion, such as a character put in place of one Big5 lacks.
        EXPECT_EQ(written.find('?'), std::string::npos) << message.utf8;
    }
}

// Pins one message to fixed bytes that do not depend on iconv. Its seven characters take two bytes
// each, 14 in all, and some second bytes (0x79, 0x7b, 0x43) fall in the ASCII range.
TEST(Text, ClosingLineHasKnownBytes) {
    // Checked by hand against the code page 950 table.
    EXPECT_EQ(shell::file_form(text::kScanFinished, shell::Layout::kLine),
              "\xb1\xbd\xb4\x79\xb5\x7b\xa7\xc7\xb5\xb2\xa7\xf4\xa1\x43");
}

}  // namespace
