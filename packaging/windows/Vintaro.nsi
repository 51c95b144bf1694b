; The Windows setup program: "Vintaro 1.2.vst3" (its worker inside) into the common VST3
; folder, vintaro-cli with its worker and the user guide into a program folder of its own, an
; entry in the system's list of installed programs. The uninstaller removes exactly that and
; keeps the user's application-data folder. /S installs and uninstalls silently.
; makensis -INPUTCHARSET UTF8 -DSTAGE=<folder> -DOUTFILE=<setup.exe> Vintaro.nsi, where the
; stage holds "Vintaro 1.2.vst3", bin\ (vintaro-cli.exe, VintaroScanner.exe), docs\ and vintaro.ico.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define VERSION "1.2"
!define PRODUCT "Vintaro"
!define BUNDLE "Vintaro ${VERSION}.vst3"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vintaro"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} ${VERSION} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "GPL-3"

!define MUI_ICON "${STAGE}\vintaro.ico"
!define MUI_UNICON "${STAGE}\vintaro.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "将安装 ${PRODUCT} ${VERSION}：$\r$\n$\r$\n· 插件「${BUNDLE}」装入公用 VST3 文件夹，宿主重新扫描插件后即可使用；$\r$\n· 命令行程序 vintaro-cli 与使用说明装入下一步选择的文件夹。$\r$\n$\r$\n安装前请关闭正在运行的宿主软件。"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\docs\使用说明.md"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "查看使用说明"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} 需要 64 位 Windows。" /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Vintaro"
  ; An older version's bundle goes first, so that nothing of it stays beside the new files.
  RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
  SetOutPath "$COMMONFILES64\VST3"
  File /r "${STAGE}\${BUNDLE}"

  SetOutPath "$INSTDIR"
  File "${STAGE}\bin\vintaro-cli.exe"
  File "${STAGE}\bin\VintaroScanner.exe"
  File "${STAGE}\vintaro.ico"
  RMDir /r "$INSTDIR\docs"
  SetOutPath "$INSTDIR\docs"
  File /r "${STAGE}\docs\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$COMMONFILES64\VST3\${BUNDLE}" "/S=0K" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vintaro.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Exactly what was installed; the application-data folder (chains' side files, the plug-in
; cache, recordings, settings) belongs to the user and stays.
Section "Uninstall"
  RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
  Delete "$INSTDIR\vintaro-cli.exe"
  Delete "$INSTDIR\VintaroScanner.exe"
  Delete "$INSTDIR\vintaro.ico"
  RMDir /r "$INSTDIR\docs"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
