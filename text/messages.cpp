// UTF-8 text; shell/console.cpp shows it as Unicode on a console and writes
// it as Big5 to a file or a pipe, so every character must be one Big5 has.
#include "text/messages.h"

namespace text {

// The header pairs kBanner's two %s with the version and the build date, in that order.
const char* const kVersion = "1.6";
const char* const kBuildDate = "20091104";

const char* const kBanner = "Nodrel v%s(%s) 正在執行.";
const char* const kTagline = "清除隨身碟上的 autorun 類惡意程式。";
// The text after %s already adds the colon and a backslash (written "\\" in source), so the
// argument is the bare drive letter.
const char* const kSystemDrive = "您的系統磁碟是 %s:\\";
const char* const kSystemNotScanned = "系統磁碟將不會被掃描";
const char* const kSearching = "正在搜尋可移除式磁碟....";
const char* const kScanFinished = "掃描程序結束。";
const char* const kNoDriveFound = "找不到任何可移除式磁碟，程式結束。";
const char* const kUsage1 = "用法: nodrel.exe [/repair]";
// The adjacent literals join at compile time into one string with nothing inserted between them.
const char* const kUsage2 =
    "清除隨身碟上的 autorun 類惡意程式：掃描系統磁碟以外的每個可移除式與固定式磁碟，"
    "刪除隱藏的 autorun.inf 與隱藏的執行檔，並列出其它可疑的檔案讓您檢查。";
const char* const kUsage3 = "本程式不需要任何參數，直接執行即可；掃描結束後按任意鍵離開。";
const char* const kUsage4 = "詳細說明請見隨附的使用說明 guide.zh-TW.txt。";

const char* const kScanning = "正在掃描 %s";
const char* const kNoMedium = "%s 中沒有媒體或尚未就緒，已略過。";

// The step headings are numbered 1 to 5 in their text, so adding or reordering a step means
// renumbering every later heading.
const char* const kStep1Heading = "步驟 1: 掃描 autorun.inf:";
const char* const kUnreadableAutorun =
    "發現無法讀取的 autorun.inf，它沒有威脅性，並且可能是由特定防毒工具所建立的。";
const char* const kAutorunKept = "%s 沒有隱藏，已保留。";
// The two leading spaces indent a detail line under the finding printed before it; the same indent
// marks kContentUnreadable, kShortcutTarget, kNotLookedAt, kIdListNoPath, kIconNotLooked and the
// logon detail lines.
const char* const kAutorunCommand = "  執行命令: %s";
// %zu needs a size_t argument; passing an int to a printf-style call with this format is undefined
// behaviour.
const char* const kAutorunMoreCommands = "  另有 %zu 個命令未列出。";
const char* const kContentUnreadable = "  無法讀取 %s 的內容，請自行檢查。";
const char* const kStep2Heading = "步驟 2: 掃描隱藏執行檔:";
const char* const kStep3Heading = "步驟 3: 掃描任何位於隱藏目錄中的執行檔:";
const char* const kStep4Heading = "步驟 4: 比對隱藏目錄與執行檔:";
const char* const kStep5Heading = "步驟 5: 掃描任何其它可疑執行檔:";

const char* const kRemoved = "%s 已移除";
const char* const kNotRemoved = "%s 無法移除，請自行檢查。";
const char* const kRemovalUnknown = "%s 無法確認是否已移除，請自行檢查。";
const char* const kFound = "找到 %s";
const char* const kShortcutTarget = "  目標: %s";
const char* const kStartedFile = "找到 %s（%s 會執行它）";
const char* const kStartedFilesNotLooked =
    "捷徑與 autorun.inf 指向的檔案太多，只檢查了前 %zu 個，%s 上其餘的檔案請自行檢查。";
// The second %s takes one of the two kReason texts below. They are passed as arguments, not
// formats, so a % inside them would print as is.
const char* const kNotLookedAt = "  未查看: %s（%s）";
const char* const kReasonStream = "檔案的資料流，程式不查看";
const char* const kReasonUnsafeName = "程式不會把這種名稱交給 cmd.exe";
const char* const kIdListNoPath = "  未查看: 目標只有 ID 清單，沒有檔案路徑（例如控制台項目），請自行檢查。";
const char* const kIconNotLooked = "  未查看: 圖示位置 %s（舊的捷徑漏洞會從這裡載入程式碼），請自行檢查。";
const char* const kListTooLong = "%s 的項目太多，只列出前 %zu 項，其餘請自行檢查。";
const char* const kNamedTooMany = "%s 指向的檔案太多，只檢查了前 %zu 個，其餘請自行檢查。";
const char* const kLooksSpent = "%s 上要查看的檔案太多，已查看 %zu 次，其餘未查看，請自行檢查。";
const char* const kWarning1 = "警告: 找到可疑執行檔";
const char* const kWarning2 = "由於這些檔案不完全符合特徵判斷，因此並未自動刪除";
const char* const kWarning3 = "但您應主動確認上述檔案是否具危險性後再使用該磁碟。";

const char* const kNameLeftForUser = "%s 名稱含有無法安全處理的字元，已略過，請自行檢查。";
const char* const kLinkLeftForUser = "%s 是連結，或通往此磁碟以外的位置，已略過，請自行檢查。";
const char* const kUnexaminedLeftForUser =
    "%s 無法檢查（路徑過長、已不存在，或在列出後已變更），已略過，請自行檢查。";
const char* const kFolderNotListed = "%s 無法列出其中的檔案，請自行檢查。";
// These three work-file texts differ in what is skipped: a list with kWorkFileUnreadable and
// kWorkFileStuckInStep, the whole drive with kWorkFileStuck.
const char* const kWorkFileUnreadable = "無法開啟工作檔 %s，略過這份清單。";
const char* const kWorkFileStuck = "無法刪除舊的工作檔 %s，略過此磁碟。";
const char* const kWorkFileStuckInStep = "無法刪除舊的工作檔 %s，略過這份清單。";
const char* const kRootNotListed = "%s 無法列出其中的檔案，已略過，請自行檢查。";
// %lu expects an unsigned long, which matches a Windows DWORD error code.
const char* const kInterpreterNotStarted = "無法啟動命令直譯器 cmd.exe（錯誤 %lu），這一批命令沒有執行。";
// Arguments follow the specifiers in order: the seconds as an unsigned int for %u, then the drive
// root for %s.
const char* const kInterpreterStopped =
    "命令直譯器 cmd.exe 未在 %u 秒內結束，已將其終止，%s 的其餘部分已略過，請自行檢查。";
const char* const kInterpreterNotStopped =
    "命令直譯器 cmd.exe 未在 %u 秒內結束，也無法將其終止，%s 的其餘部分已略過，請自行檢查。";
const char* const kDriveGone = "%s 在掃描中被移除或更換（可能已被拔出），其餘部分已略過，請自行檢查。";

const char* const kUsageRepair =
    "加上 /repair 時，另外移除經證實屬於蠕蟲的捷徑與它們執行的檔案，並重新顯示被它隱藏的資料夾與檔案。";
const char* const kRepairHeading = "修復: 移除蠕蟲的捷徑與它們執行的檔案，重新顯示被隱藏的項目:";
const char* const kShownAgain = "%s 已重新顯示";
const char* const kNotShownAgain = "%s 無法重新顯示，請自行檢查。";
const char* const kShownAgainUnknown = "%s 無法確認是否已重新顯示，請自行檢查。";
const char* const kAttribUnavailable = "找不到系統的 attrib.exe（%s），被隱藏的項目未重新顯示，請自行檢查。";
// The switch named here must stay the same as in kUsage1 and kUsageRepair.
const char* const kRepairHint =
    "提示: 執行 nodrel.exe /repair 可移除蠕蟲的捷徑與它們執行的檔案，並重新顯示被隱藏的資料夾。";


const char* const kLogonHeading = "這台電腦登入時會執行下列可疑的項目:";
const char* const kLogonEntry = "登入項目 %s: %s";
// %c takes one char, the drive letter, and the text supplies the colon after it.
const char* const kLogonStartsWorm = "  它執行的 %s 與 %s 內容相同：這台電腦會再次執行在 %c: 上找到的蠕蟲。";
const char* const kLogonStartsRemovable = "  它執行可移除式磁碟上的 %s。";
const char* const kLogonStartsHidden = "  它以指令碼主機或 rundll32 等程式執行隱藏的 %s。";
const char* const kLogonFileUnreadable = "  無法讀取 %s 的內容，無法與隨身碟上的蠕蟲比對，請自行檢查。";
const char* const kLogonTooMany = "%s 中的登入項目太多，只檢查了前 %zu 個，其餘的請自行檢查。";
const char* const kLogonAdvice1 = "上述項目會在每次登入時執行，可能把蠕蟲再寫回隨身碟。本程式沒有變更這台電腦的任何設定或檔案。";
// Any text added here must use only characters that Big5 has, because file and pipe output is
// written in that code page.
const char* const kLogonAdvice2 = "請結束該程式，刪除該登入項目與它執行的檔案，再對每個插過這台電腦的隨身碟執行 nodrel.exe /repair（步驟見使用說明）。";

}  // namespace text
