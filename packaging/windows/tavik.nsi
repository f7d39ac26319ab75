; The Windows installer: Tavik's programs, the Qt and MinGW runtime DLLs, the
; Qt platform plugin and the language sample, a Start-menu entry and an
; uninstaller. Made by packaging/windows/build-installer, which stages the files.
;   makensis -DSTAGE=<staged folder> -DVERSION=<x.y> -DOUTFILE=<setup.exe> tavik.nsi
; A 64-bit installer for the 64-bit programs: it writes where they run, with no 32-bit
; redirection of the registry or Program Files between them.
Target amd64-unicode
!ifndef STAGE | VERSION | OUTFILE
!error "STAGE, VERSION and OUTFILE must be defined"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavik"

Name "Tavik ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tavik"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Tavik"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Tavik"
  CreateShortcut "$SMPROGRAMS\Tavik\Tavik.lnk" "$INSTDIR\tavik.exe"
  CreateShortcut "$SMPROGRAMS\Tavik\Uninstall Tavik.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tavik"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Tavik\Tavik.lnk"
  Delete "$SMPROGRAMS\Tavik\Uninstall Tavik.lnk"
  RMDir "$SMPROGRAMS\Tavik"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
