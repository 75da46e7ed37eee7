; The Windows installer: Pellisk for all users under Program Files, a Start-menu entry, an
; entry in the list of installed programs with its uninstaller, and Pellisk under "Open with"
; for the picture types it opens. Pages in Chinese or English; /S installs and uninstalls
; silently. Made by scripts/windows, which defines:
;   VERSION    the program's version, from CMakeLists.txt
;   STAGE      the folder of the portable build (pellisk.exe, Qt, plugins, qt.conf)
;   FILELIST   a generated file of Delete and RMDir lines for exactly the files of STAGE
;   ICON       the program's icon
;   OUTFILE    the installer to write

Unicode true
; A 64-bit installer for a 64-bit program: no 32-bit views of the registry or Program Files.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh

!define PRODUCT "Pellisk"
!define EXE "pellisk.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellisk"
!define APP_KEY "Software\Classes\Applications\${EXE}"
!define PROGID "Pellisk.Picture"
!define APP_PATH_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\${EXE}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The language chosen at install time is kept for the uninstaller, in our own uninstall key.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the default where the system's is neither.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString OPENWITH_TYPE ${LANG_SIMPCHINESE} "图片 (Pellisk)"
LangString OPENWITH_TYPE ${LANG_ENGLISH} "Picture (Pellisk)"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "The Pellisk developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "The Pellisk developers"

; The picture types Pellisk opens (its allow-list: JPEG, BMP, PNG, TIFF, WebP, DM3/DM4, EMD,
; SER/EMI, MRC).
!macro ForEachPictureType MACRO
    !insertmacro ${MACRO} ".jpg"
    !insertmacro ${MACRO} ".jpeg"
    !insertmacro ${MACRO} ".jpe"
    !insertmacro ${MACRO} ".bmp"
    !insertmacro ${MACRO} ".png"
    !insertmacro ${MACRO} ".tif"
    !insertmacro ${MACRO} ".tiff"
    !insertmacro ${MACRO} ".webp"
    !insertmacro ${MACRO} ".dm3"
    !insertmacro ${MACRO} ".dm4"
    !insertmacro ${MACRO} ".emd"
    !insertmacro ${MACRO} ".ser"
    !insertmacro ${MACRO} ".emi"
    !insertmacro ${MACRO} ".mrc"
    !insertmacro ${MACRO} ".mrcs"
    !insertmacro ${MACRO} ".st"
    !insertmacro ${MACRO} ".ali"
    !insertmacro ${MACRO} ".rec"
!macroend

!macro OfferOpenWith EXT
    WriteRegStr HKLM "${APP_KEY}\SupportedTypes" "${EXT}" ""
    WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
!macroend

!macro WithdrawOpenWith EXT
    DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
    ; Only keys that nothing else uses any more; the type's own settings stay.
    DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}\OpenWithProgids"
    DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}"
!macroend

Function .onInit
    !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
    !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Pellisk" SecProgram
    SectionIn RO
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Pellisk developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallerLanguage" $LANGUAGE

    ; "Open with": the program itself, and a type of ours that the picture types list.
    WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "${PRODUCT}"
    WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
    WriteRegStr HKLM "Software\Classes\${PROGID}" "" "$(OPENWITH_TYPE)"
    WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\${EXE},0"
    WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
    !insertmacro ForEachPictureType OfferOpenWith
    ; "pellisk" in the Run box.
    WriteRegStr HKLM "${APP_PATH_KEY}" "" "$INSTDIR\${EXE}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    ; Exactly the files the installer put there, so that nothing else in the folder is lost.
    !include "${FILELIST}"
    Delete "$INSTDIR\uninstall.exe"
    ; The report window makes an empty Reports folder beside the program where it may.
    RMDir "$INSTDIR\Reports"
    RMDir "$INSTDIR"

    !insertmacro ForEachPictureType WithdrawOpenWith
    DeleteRegKey HKLM "Software\Classes\${PROGID}"
    DeleteRegKey HKLM "${APP_KEY}"
    DeleteRegKey HKLM "${APP_PATH_KEY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
