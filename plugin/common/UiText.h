/*
 * Keeps the wording apart from the logic as plain constexpr pointers to UTF-8 literals, so the
 * entries need no construction at start-up. An entry becomes a juce::String through str, because
 * the framework's constructor from a bare const char* expects ASCII and would misread these bytes.
 * Long messages are one entry, while messages with a value inside are cut into Head, Middle and
 * Tail pieces that are joined around it. The spaces, brackets and line breaks at the ends of the
 * pieces are therefore part of the text. The u8 literals convert to const char* only where char8_t
 * is not a distinct type, so before C++20 or with that type switched off.
 */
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
// Adjacent literals join with nothing between them, so the only paragraph break is the \n\n inside
// the first. The closing hint quotes “单”, the word monoOn shows after its colon; change both
// together.
inline constexpr const char* monoNotice =
    u8"这是一个单声道插件，已按单声道加载。\n\n当前为立体声模式：宿主会把左右声道平均后交给它处理，再把它的单声道输出送回左右两个声道。"
    u8"若想让它直接处理单一声道信号，可在工具栏把声道切换为“单”。";

//============================================================================== sandboxed slots
inline constexpr const char* sandboxNoticeTitle = u8"独立进程运行";
// Says the plug-in already runs in the host process, so it is true only once that fallback has
// happened. sandboxStartFailed makes no such claim.
inline constexpr const char* sandboxProgramMissing = u8"插件包里缺少独立进程程序，这个插件已改在宿主进程中运行。";
inline constexpr const char* sandboxStartFailed = u8"独立进程未能启动这个插件";
inline constexpr const char* runInSandbox = u8"在独立进程中运行";
inline constexpr const char* runInHost = u8"回到宿主进程中运行";
inline constexpr const char* reloadSlot = u8"重新加载";
// This and the next three are short states of a single slot. slotStateTooLarge is about one
// plug-in's state, whereas stateTooLargeToSave is about the whole chain's.
inline constexpr const char* slotCrashed = u8"已崩溃";
inline constexpr const char* slotTooSlow = u8"处理太慢";
inline constexpr const char* slotStateTooLarge = u8"状态过大";
inline constexpr const char* slotLoading = u8"加载中…";

//============================================================================== import
inline constexpr const char* unknownReason = u8"未知原因";
// The reason goes between this and loadFailedClose, which shuts the full-width bracket: with
// unknownReason the result is （加载失败：未知原因）.
inline constexpr const char* loadFailedOpen = u8"（加载失败：";
inline constexpr const char* loadFailedClose = u8"）";

//============================================================================== restore
inline constexpr const char* notInCache = u8"插件缓存里没有这个文件的可识别插件";
// For a file that holds several sub-plug-ins, when the saved identity does not match the current
// list. The slot is skipped instead of guessed, since a wrong guess would load another plug-in.
inline constexpr const char* ambiguousSlot =
    u8"无法确定这个壳插件槽位当初是哪一个子插件（工程里的身份信息和当前插件列表对不上），已跳过；重新添加一次即可，之后保存就不会再错";
// Here the project names a sub-plug-in that the list no longer has; missingShellSlot is for a
// project that never stored which one it was. The user's remedy is the same, the cause is not.
inline constexpr const char* missingSubPlugin = u8"（工程里记的子插件在当前插件列表里找不到了，请重新添加一次）";
inline constexpr const char* missingShellSlot = u8"（壳插件槽位：工程里没存它是哪一个子插件，请重新添加一次）";

//============================================================================== saving
inline constexpr const char* stateTooLargeTitle = u8"无法保存";
// Promises that the project still holds the last chain that was saved successfully, so it fits
// only a save that left the earlier data in place.
inline constexpr const char* stateTooLargeToSave =
    u8"整条插件链的状态过大，无法存进工程；工程里保留的是上一次成功保存的链。"
    u8"请移除状态特别大的插件（例如内嵌大量采样的插件）后再保存。";

//============================================================================== ChainRestore.log
inline constexpr const char* logBeginSlots = u8" 个槽位，缓存 ";
// With 5 slots and 120 cached entries the two pieces give "5 个槽位，缓存 120 条". The leading spaces
// separate the numbers from the words.
inline constexpr const char* logBeginTypes = u8" 条";
inline constexpr const char* logGone = u8" 文件不存在，留红色占位行等它装回来";
// Ends in "uid=" without a space, so the identifier follows directly; the slot count goes in
// front.
inline constexpr const char* logKeep = u8" 个槽位原样保管进工程，锚点 uid=";
inline constexpr const char* logSamePath = u8" 同路径 ";
// Follows logSamePath and a count, as in " 同路径 3 条候选且无 uid/名字，跳过": several candidates share the
// path and neither a uid nor a name tells them apart.
inline constexpr const char* logAmbiguousTail = u8" 条候选且无 uid/名字，跳过";
inline constexpr const char* logScanFound = u8" 兜底扫描枚举 ";
inline constexpr const char* logScanCount = u8" 枚举 ";
// Opens an ASCII bracket that no entry here closes, so the code that adds the detail also has to
// add the ")". The same holds for logMissTail and elapsedOpen.
inline constexpr const char* logScanCountTail = u8" 条 (";
inline constexpr const char* logMissTail = u8" 兜底扫描无结果 (";
// Four pieces around three counts. With 4 on the chain, 1 not restored and 1 kept as it was: "END
// 链上 4 个，未恢复 1 个，原样保管 1 个".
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
// Describes the matching rule to the user: a case-insensitive substring of the path. A short entry
// therefore reaches far; "eq" also hits a path containing "EQ". If the matching changes, this text
// has to follow.
inline constexpr const char* blacklistHint = u8"名单里的插件扫描时直接跳过，连扫描子进程都不启动。\n"
                                             u8"条目按忽略大小写的子串匹配路径，填完整路径或文件名片段都可以。";
inline constexpr const char* closeDialog = u8"关闭";

//============================================================================== notices
inline constexpr const char* noticeOk = u8"知道了";

//============================================================================== editor
inline constexpr const char* unknownVendor = u8"未知厂家";
inline constexpr const char* emptyRack = u8"链上没有插件";
inline constexpr const char* refreshList = u8"刷新插件列表";
inline constexpr const char* skipCurrent = u8"跳过当前插件";
// Skipping also blacklists the file, which the label skipCurrent does not say; this progress text
// and stuckHint do.
inline constexpr const char* skipping = u8"正在跳过并拉黑: ";
inline constexpr const char* currentFile = u8"当前文件";
inline constexpr const char* scanningPercent = u8"扫描中 ";
inline constexpr const char* elapsedOpen = u8"  (已用 ";
// Quotes the button's label 「跳过当前插件」, so it has to stay equal to skipCurrent.
inline constexpr const char* stuckHint = u8"  卡住了可点「跳过当前插件」拉黑它";
inline constexpr const char* pluginCountHead = u8"共 ";
inline constexpr const char* pluginCountTail = u8" 个插件";
// Channel mode and latency alignment have a whole label for each state, so nothing is joined at
// run time.
inline constexpr const char* monoOn = u8"声道：单";
inline constexpr const char* monoOff = u8"声道：立体";
inline constexpr const char* alignOn = u8"延迟对齐：开";
inline constexpr const char* alignOff = u8"延迟对齐：关";
inline constexpr const char* totalLatencyHead = u8"总延迟 ";
// The text reads "host parameter", although the name speaks of a ramp number.
inline constexpr const char* rampNumberMenu = u8"宿主参数";
inline constexpr const char* rampParameterHead = u8"渐变 ";
inline constexpr const char* macroParameterHead = u8"宏 ";
inline constexpr const char* learnMacroMenu = u8"学习宏…";
// Ends in an ellipsis, unlike macroPanelTitle and editMacroTargets, which have the same words; the
// three are not interchangeable in an exact comparison.
inline constexpr const char* macroTargetsItem = u8"宏目标…";
inline constexpr const char* cancelLearnItem = u8"取消学习";
// The macro's number goes between this and the tail: "正在学习宏 3：请在插件窗口里调节一个参数".
inline constexpr const char* learningMacroHead = u8"正在学习宏 ";
inline constexpr const char* learningMacroTail = u8"：请在插件窗口里调节一个参数";
inline constexpr const char* learnNoteItem = u8"学习 MIDI 音符…";
inline constexpr const char* clearNoteItem = u8"清除 MIDI 音符";
inline constexpr const char* learningNote = u8"正在学习 MIDI 音符：请弹一个音";
// Toggle mode changes the state once per press; noteMomentaryItem is in effect only while the note
// is held.
inline constexpr const char* noteToggleItem = u8"每按一次切换";
inline constexpr const char* noteMomentaryItem = u8"按住时生效";
inline constexpr const char* currentHead = u8"当前：";
inline constexpr const char* noNoteTrigger = u8"无";
inline constexpr const char* midiChannelHead = u8"通道 ";
inline constexpr const char* macroPanelTitle = u8"宏目标";
inline constexpr const char* macroRangeMin = u8"最小";
inline constexpr const char* macroRangeMax = u8"最大";
inline constexpr const char* removeItem = u8"移除";
// Quotes 「学习宏…」 from learnMacroMenu, including the single-character ellipsis; rename both
// together.
inline constexpr const char* noMacroTargets = u8"没有目标：在插件行的菜单或插件窗口里选「学习宏…」";
inline constexpr const char* parameterNotFound = u8"（插件里没有这个参数）";
inline constexpr const char* slotLatencyTipHead = u8"延迟：";
inline constexpr const char* samplesUnit = u8" 采样";
inline constexpr const char* slotLoadTipHead = u8"处理：每块 ";
// Sets the time spent per block against the block's own duration. For example, 512 samples at 48
// kHz last about 10.7 ms, so 1.07 ms of processing is a share of about 10%. The pieces hold no
// units.
inline constexpr const char* slotLoadTipShare = u8"，占块时长 ";
inline constexpr const char* buildTimeHead = u8"最后更新版本时间：";

//============================================================================== undo and redo
inline constexpr const char* undo = u8"撤销";
inline constexpr const char* redo = u8"重做";
// The edit entries name the action and not its outcome, so one label suits both undoing and
// redoing it. editSwitch likewise covers on and off.
inline constexpr const char* editAdd = u8"添加插件";
inline constexpr const char* editRemove = u8"删除插件";
inline constexpr const char* editMove = u8"移动插件";
inline constexpr const char* editRename = u8"重命名";
inline constexpr const char* editSwitch = u8"开关插件";
inline constexpr const char* editArm = u8"渐变待命";
inline constexpr const char* editFadeIn = u8"渐入时间";
inline constexpr const char* editFadeOut = u8"渐出时间";
inline constexpr const char* editHotkey = u8"快捷键";
inline constexpr const char* editPartner = u8"联动";
inline constexpr const char* editSandbox = u8"独立进程";
inline constexpr const char* editRampNumber = u8"渐变编号";
inline constexpr const char* editMacroTargets = u8"宏目标";
inline constexpr const char* editNoteTrigger = u8"音符触发";
inline constexpr const char* editLoadPreset = u8"载入链预设";
inline constexpr const char* editStoreScene = u8"保存场景";
inline constexpr const char* editSceneName = u8"场景名称";
inline constexpr const char* editSceneTime = u8"场景过渡时间";
inline constexpr const char* editSceneHotkey = u8"场景热键";
inline constexpr const char* editSceneNote = u8"场景 MIDI 音符";

//============================================================================== editor messages
inline constexpr const char* loadFailedTitle = u8"插件加载失败";
inline constexpr const char* loadFailedHead = u8"无法加载「";
inline constexpr const char* loadFailedMiddle = u8"」：\n";
// A full sentence with its full stop, because it stands on its own line after loadFailedMiddle;
// unknownReason has none, as it sits inside brackets.
inline constexpr const char* loadFailedDefault = u8"未知原因（该插件可能不兼容当前宿主环境）。";
inline constexpr const char* notAPluginTitle = u8"无法识别插件";
inline constexpr const char* notAPlugin = u8"这个文件不是有效的 VST3 插件，或者缺少运行所需的组件。";
inline constexpr const char* missingTitle = u8"链上有插件本机没装";
inline constexpr const char* missingHead = u8"重新打开这个工程时，链上有 ";
// Completes either missingHead or presetMissingHead after the count, and leaves a blank line
// before the list of names.
inline constexpr const char* missingCount = u8" 个插件在这台机器上没找到：\n\n";
inline constexpr const char* presetMissingHead = u8"载入链预设时，预设里有 ";
// Makes promises about behaviour: placeholders keep position, name and parameters, stay silent
// without blocking the chain, and turn back into normal rows after a scan. It advises against
// adding the plug-in again, the reverse of missingSubPlugin, since that would leave a duplicate.
// The quoted button has to match refreshList.
inline constexpr const char* missingExplanation =
    u8"\n\n它们没有被丢掉：链上的原位置各留了一条红色的\"未安装\"占位行，顺序、名字和全部参数都还在工程里。占位行自己不发声，也不挡别的插件发声，链照常工作。"
    u8"\n\n把插件装回原来的位置，再点一次\"刷新插件列表\"——扫描结束后这些红色行会自己变回正常行并接回原参数，不用重开工程。这期间照常保存也不会丢。"
    u8"\n\n请不要凭这个提示就手动重新添加——那样链上会多出一份。";

//============================================================================== chain import
inline constexpr const char* importFailedTitle = u8"导入失败";
inline constexpr const char* importParseFailed = u8"无法把这个文件当 Studio One 效果链解析：\n";
inline constexpr const char* importNothing =
    u8"这条链里没有可导入的第三方 VST3。\nStudio One 原生效果（Pro EQ、Ampire 这类）没有可加载的二进制，无法在外部宿主里运行。";
inline constexpr const char* importMenuCountHead = u8"（";
// Closes the bracket from importMenuCountHead itself: （7 个 VST3）.
inline constexpr const char* importMenuCount = u8" 个 VST3）";
inline constexpr const char* importDoneTitle = u8"效果链导入完成";
inline constexpr const char* importLoadedHead = u8"已按链顺序导入 ";
inline constexpr const char* importLoadedTail = u8" 个第三方 VST3 到链尾。";
// This and importSkipped begin with their own blank line, so either list can be left out without a
// gap. The quoted "浏览..." is the text of browse, with three ASCII dots.
inline constexpr const char* importNotFound = u8"\n\n未找到（请先扫描或用\"浏览...\"加入）：\n";
inline constexpr const char* importSkipped = u8"\n\n跳过的 Studio One 原生效果：\n";

//============================================================================== floating window
inline constexpr const char* rampWord = u8"渐变";
inline constexpr const char* bindButton = u8"绑定";
inline constexpr const char* bindPending = u8"选另一个…";
inline constexpr const char* bindArrow = u8"⇄";
inline constexpr const char* ellipsis = u8"…";
inline constexpr const char* renameTitle = u8"重命名渐变按钮";
// An empty name is valid input here: it brings back the number, while cancelling is a separate
// button.
inline constexpr const char* renameMessage = u8"给这个渐变效果器按钮起个名字，留空恢复成序号";
inline constexpr const char* ok = u8"确定";
inline constexpr const char* cancel = u8"取消";
inline constexpr const char* micCaption = u8"麦克风";
inline constexpr const char* systemCaption = u8"系统声音";
inline constexpr const char* micGainCaption = u8"麦克风音量";
inline constexpr const char* playerGainCaption = u8"播放器音量";
inline constexpr const char* folderCaption = u8"录音目录";
inline constexpr const char* browse = u8"浏览...";
inline constexpr const char* noMic = u8"不录麦克风";
inline constexpr const char* noSystemSound = u8"不录系统声音";
inline constexpr const char* chooseFolder = u8"选择录音目录";
inline constexpr const char* recordTip = u8"开始/停止录音";
inline constexpr const char* playTip = u8"播放最近一次录音";
inline constexpr const char* pauseTip = u8"暂停播放";
inline constexpr const char* stopTip = u8"停止";
inline constexpr const char* collapseTip = u8"收缩/展开";
inline constexpr const char* settingsTip = u8"录音设置";
inline constexpr const char* displayTip = u8"显示设置：渐变按钮显隐、主题配色";
// An en dash, not an ASCII hyphen, so even this one-character entry needs str.
inline constexpr const char* collapseGlyph = u8"–";
inline constexpr const char* displayGlyph = u8"⚙";
inline constexpr const char* displayTitle = u8"显示设置";
inline constexpr const char* closeTip = u8"关闭";
inline constexpr const char* themeCaption = u8"主题配色";
inline constexpr const char* layoutCaption = u8"窗口版式";
inline constexpr const char* priorityCaption = u8"置顶优先级";
inline constexpr const char* bgOpacityCaption = u8"背景透明";
inline constexpr const char* textOpacityCaption = u8"文字透明";
inline constexpr const char* rampsHeader = u8"显示的渐变按钮";
inline constexpr const char* horizontalLayout = u8"横版";
inline constexpr const char* verticalLayout = u8"竖版（贴屏幕右边）";
inline constexpr const char* priorityOnTop = u8"始终置顶";
inline constexpr const char* priorityNormal = u8"普通（不置顶）";
inline constexpr const char* priorityHideFullscreen = u8"全屏时自动隐藏";
// Describes a two-click sequence: the first click starts picking, the second, on another ramp,
// makes the pair. A click on a bound row undoes the pair, so the same button means different
// things by state.
inline constexpr const char* bindTip =
    u8"绑定：点这一枚进入选取态，再点另一枚渐变即成对——成对后悬浮窗上两枚合成一枚按钮，一起启用一起关闭。已绑定的行显示伙伴名字，再点一下解绑";

//============================================================================== chain presets
inline constexpr const char* presetButton = u8"链预设";
// Loading replaces the current chain, it does not append to it, and a file dropped on the window
// does the same.
inline constexpr const char* presetButtonTip =
    u8"链预设：把整条链（插件、各自状态、开关、渐变与快捷键设置）存成预设文件，或载入一个预设替换当前链；也可以把预设文件拖进窗口载入";
inline constexpr const char* presetNone = u8"（还没有预设）";
inline constexpr const char* presetSave = u8"保存当前链…";
inline constexpr const char* presetSaveAs = u8"另存为文件…";
inline constexpr const char* presetLoadFile = u8"从文件载入…";
inline constexpr const char* presetOpenFolder = u8"打开预设文件夹";
inline constexpr const char* presetChooseSave = u8"把当前链另存为预设文件";
inline constexpr const char* presetChooseLoad = u8"选择要载入的链预设";
inline constexpr const char* presetNameTitle = u8"保存当前链";
inline constexpr const char* presetNamePrompt = u8"预设名称：";
inline constexpr const char* presetSaveButton = u8"保存";
inline constexpr const char* presetReplaceButton = u8"替换";
inline constexpr const char* presetCancelButton = u8"取消";
inline constexpr const char* presetReplaceHead = u8"已经有一个叫「";
inline constexpr const char* presetReplaceTail = u8"」的预设了，要用当前链替换它吗？";
inline constexpr const char* presetLoadFailedTitle = u8"无法载入链预设";
// States that the current chain is unchanged, which holds only if the preset is read completely
// before the chain is touched. The final line break leaves room for detail below.
inline constexpr const char* presetLoadFailed =
    u8"这个文件读不出链预设（文件损坏、不完整，或者不是 Vintaro 的链预设），当前链保持原样没有改动：\n";
inline constexpr const char* presetSaveFailedTitle = u8"无法保存链预设";
// Says the existing file is intact, so a failed write must not have truncated it first.
inline constexpr const char* presetSaveFailed = u8"预设文件没能写入（目录不可写或磁盘已满），原有文件保持不变：\n";

// Scenes
inline constexpr const char* sceneHead = u8"场景 ";
// Without the trailing space of sceneHead, which expects something after it.
inline constexpr const char* sceneParameter = u8"场景";
inline constexpr const char* sceneNone = u8"无";
inline constexpr const char* storeSceneItem = u8"保存场景";
inline constexpr const char* renameSceneItem = u8"重命名…";
inline constexpr const char* sceneTimeItem = u8"过渡时间…";
inline constexpr const char* sceneHotkeyItem = u8"设置热键…";
inline constexpr const char* clearSceneHotkeyItem = u8"清除热键";
inline constexpr const char* sceneNoteItem = u8"学习 MIDI 音符…";
inline constexpr const char* clearSceneNoteItem = u8"清除 MIDI 音符";
inline constexpr const char* sceneNameTitle = u8"场景名称";
// The range is only words here; a change to the accepted limits (6000 ms is 6 seconds) needs this
// text changed too.
inline constexpr const char* sceneTimeTitle = u8"过渡时间（毫秒，0 到 6000）";
// A plain letter does not qualify without a modifier, while F5 alone does. Esc cancels, so it
// cannot itself be chosen.
inline constexpr const char* sceneHotkeyHint = u8"按下组合键，例如 Ctrl + Alt + F1（需要至少一个修饰键，或 F1-F12 等功能键）；Esc 取消";
inline constexpr const char* sceneEmptyTip = u8"空场景：右键保存当前状态";
inline constexpr const char* sceneLearningNote = u8"正在学习场景的 MIDI 音符：请弹一个音";
inline constexpr const char* scenesToggle = u8"显示场景按钮";
} // namespace UiText
