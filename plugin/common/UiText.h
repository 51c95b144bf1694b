#pragma once

#include <juce_core/juce_core.h>

/** The user-facing texts and log fragments that more than one place shows or checks: the
    chain engine composes them, the editor shows them, the tests compare against them. */
namespace UiText
{
/** A table entry as a String (the entries are UTF-8). */
inline juce::String str (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

//============================================================================== loading
inline constexpr const char* layoutRefused = u8"该插件要求的声道布局与本宿主不兼容（可能强制需要额外的侧链输入总线）。";
inline constexpr const char* monoNoticeTitle = u8"单声道插件提示";
inline constexpr const char* monoNotice =
    u8"这是一个单声道插件，已按单声道加载。\n\n当前为立体声模式：宿主会把左右声道平均后交给它处理，再把它的单声道输出送回左右两个声道。"
    u8"若想让它直接处理单一声道信号，可在工具栏把声道切换为“单”。";

//============================================================================== import
inline constexpr const char* unknownReason = u8"未知原因";
inline constexpr const char* loadFailedOpen = u8"（加载失败：";
inline constexpr const char* loadFailedClose = u8"）";

//============================================================================== restore
inline constexpr const char* notInCache = u8"插件缓存里没有这个文件的可识别插件";
inline constexpr const char* ambiguousSlot =
    u8"无法确定这个壳插件槽位当初是哪一个子插件（工程里的身份信息和当前插件列表对不上），已跳过；重新添加一次即可，之后保存就不会再错";
inline constexpr const char* missingSubPlugin = u8"（工程里记的子插件在当前插件列表里找不到了，请重新添加一次）";
inline constexpr const char* missingShellSlot = u8"（壳插件槽位：工程里没存它是哪一个子插件，请重新添加一次）";

//============================================================================== ChainRestore.log
inline constexpr const char* logBeginSlots = u8" 个槽位，缓存 ";
inline constexpr const char* logBeginTypes = u8" 条";
inline constexpr const char* logGone = u8" 文件不存在，留红色占位行等它装回来";
inline constexpr const char* logKeep = u8" 个槽位原样保管进工程，锚点 uid=";
inline constexpr const char* logSamePath = u8" 同路径 ";
inline constexpr const char* logAmbiguousTail = u8" 条候选且无 uid/名字，跳过";
inline constexpr const char* logScanFound = u8" 兜底扫描枚举 ";
inline constexpr const char* logScanCount = u8" 枚举 ";
inline constexpr const char* logScanCountTail = u8" 条 (";
inline constexpr const char* logMissTail = u8" 兜底扫描无结果 (";
inline constexpr const char* logEndHead = u8"END  链上 ";
inline constexpr const char* logEndMissing = u8" 个，未恢复 ";
inline constexpr const char* logEndKept = u8" 个，原样保管 ";
inline constexpr const char* logEndTail = u8" 个";

//============================================================================== scanning
inline constexpr const char* scanPreparing = u8"准备扫描...";
inline constexpr const char* scanScanning = u8"正在扫描: ";

//============================================================================== scan list dialogs
inline constexpr const char* scanPathsTitle = u8"管理扫描路径";
inline constexpr const char* scanPathsAdd = u8"添加...";
inline constexpr const char* scanPathsRemove = u8"删除所选";
inline constexpr const char* scanPathsChooser = u8"选择一个插件安装目录";
inline constexpr const char* blacklistTitle = u8"插件黑名单";
inline constexpr const char* blacklistAdd = u8"添加文件...";
inline constexpr const char* blacklistRemove = u8"解除拉黑";
inline constexpr const char* blacklistChooser = u8"选择要拉黑的插件文件";
inline constexpr const char* blacklistHint = u8"名单里的插件扫描时直接跳过，连扫描子进程都不启动。\n"
                                             u8"条目按忽略大小写的子串匹配路径，填完整路径或文件名片段都可以。";
inline constexpr const char* closeDialog = u8"关闭";

//============================================================================== notices
inline constexpr const char* noticeOk = u8"知道了";
} // namespace UiText
