; The per-user installer of Vellbrook, built by scripts/package.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DSTAGE=<folder> -DICON=<.ico> -DOUTFILE=<setup.exe> installer.nsi
; STAGE is the portable folder (both programs, 使用说明.txt, licenses\).
;
; It installs without administrator rights into
; %LOCALAPPDATA%\Programs\Vellbrook, adds Start-menu shortcuts for the
; window program and the guide and an entry in the user's Apps list. /S
; installs silently; installing over an earlier version replaces it in
; place. Both the installer and the uninstaller first ask to close a
; running window program (silently they give up). The uninstaller removes
; the program and its shortcuts and keeps the user's own files: the
; choices in %APPDATA%\Vellbrook and any export or log in the program's
; folder (the folder then stays).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh

!define PRODUCT "Vellbrook"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellbrook"
!define RUNNING_MUTEX "Local\Vellbrook.WindowProgram"  ; held by a running vellbrook.exe
!define MENU_FOLDER "$SMPROGRAMS\Vellbrook"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vellbrook"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "Vellbrook ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "Vellbrook 安装程序"
VIAddVersionKey /LANG=2052 "CompanyName" "Vellbrook"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Copyright © 2027 Vellbrook"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\vellbrook.exe"
!define MUI_FINISHPAGE_RUN_TEXT "启动 Vellbrook"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\使用说明.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "查看使用说明"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; Waits until no window program runs: asks to close it, with "重试" to look
; again; "取消" (and a silent run) ends the installer or uninstaller.
!macro CloseRunningProgram un
Function ${un}CloseRunningProgram
  check:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Vellbrook 正在运行。请先退出它（托盘图标菜单中的“退出”），再点“重试”。" \
        /SD IDCANCEL IDRETRY check
      Quit
    ${EndIf}
FunctionEnd
!macroend
!insertmacro CloseRunningProgram ""
!insertmacro CloseRunningProgram "un."

Function .onInit
  SetShellVarContext current
  Call CloseRunningProgram
FunctionEnd

Function un.onInit
  SetShellVarContext current
  Call un.CloseRunningProgram
FunctionEnd

Section "Vellbrook"
  SetOutPath "$INSTDIR"
  File "${STAGE}\vellbrook.exe"
  File "${STAGE}\vellbrook-cli.exe"
  File "${STAGE}\使用说明.txt"
  SetOutPath "$INSTDIR\licenses"
  File "${STAGE}\licenses\*.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\Vellbrook.lnk" "$INSTDIR\vellbrook.exe"
  CreateShortcut "${MENU_FOLDER}\使用说明.lnk" "$INSTDIR\使用说明.txt"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Vellbrook"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vellbrook.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes only what the installer put there: the user's exports, logs and
; choices stay.
Section "Uninstall"
  Delete "$INSTDIR\vellbrook.exe"
  Delete "$INSTDIR\vellbrook-cli.exe"
  Delete "$INSTDIR\使用说明.txt"
  Delete "$INSTDIR\licenses\*.txt"
  RMDir "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"  ; only when empty

  Delete "${MENU_FOLDER}\Vellbrook.lnk"
  Delete "${MENU_FOLDER}\使用说明.lnk"
  RMDir "${MENU_FOLDER}"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
