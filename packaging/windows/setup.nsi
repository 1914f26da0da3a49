; "Quorvan Assistant Setup.exe": the Windows installation package, an
; ordinary wizard (Modern UI 2). A welcome page names the program and its
; version and says that it installs for all users, which takes an
; administrator; Cancel leaves before anything is changed. Install unpacks
; the installation files into a temporary folder and runs the installation
; finisher from there (its current folder), which copies them into the
; program folder, places the desktop shortcut, moves the resource files to
; the data folder and writes the uninstall entry. The finisher runs
; without windows of its own and announces each part of its work in its
; log (--progress): the progress page moves through those parts and lists
; what the finisher says. When it reports an error, the setup shows the
; finisher's own message and stops there. The finish page offers "Start
; Quorvan Assistant now". The temporary folder goes when the setup ends.
;
; "Quorvan Assistant Setup.exe /S" installs silently: no pages, no boxes;
; what the finisher says goes to the log "%TEMP%\Quorvan Assistant
; Setup.log", and the exit code is the finisher's (0 installed, 1 an error
; was reported, 2 it could not be started; 740 when Setup lacks the
; administrator's rights).
;
; Built by scripts/build-windows-setup.sh:
;   makensis -DFILES=<installation files> -DOUTFILE=<setup program> [-DWIZARD=<bitmap>] setup.nsi

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef FILES
  !error "FILES, the folder of the installation files, is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "Quorvan Assistant Setup.exe"
!endif
!define VERSION "3.21"
!define FINISHER "QuorvanAssistantFinishInstall.exe"
!define LOG "$TEMP\Quorvan Assistant Setup.log"
; Where the finisher installs (its fixed program folder).
!define PROGRAM_FOLDER "C:\Program Files\Tessaly Workshop\Quorvan Assistant"
!define ASSISTANT "Quorvan Assistant.exe"

!include MUI2.nsh
!include LogicLib.nsh

Name "Quorvan Assistant"
Caption "Quorvan Assistant ${VERSION} Setup"
OutFile "${OUTFILE}"
BrandingText "Tessaly Workshop Inc."
; Writing to the program folder and to HKEY_LOCAL_MACHINE needs an
; administrator; the finisher runs with the rights it is given here.
RequestExecutionLevel admin
ShowInstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Quorvan Assistant"
VIAddVersionKey "CompanyName" "Tessaly Workshop Inc."
VIAddVersionKey "FileDescription" "Quorvan Assistant Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Tessaly Workshop Inc."

; ---- the pages ------------------------------------------------------------

!define MUI_ICON "${FILES}/QvIcon.ico"
!ifdef WIZARD
  !define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!endif
; Cancel asks before it leaves.
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TITLE "Welcome to the Quorvan Assistant ${VERSION} Setup"
!define MUI_WELCOMEPAGE_TEXT "This installs Quorvan Assistant ${VERSION}, the PC companion of the Quorvan \
handheld controller for model railways, for all users of this computer.$\r$\n$\r$\n\
Installing for all users takes an administrator's rights: Setup runs with them.$\r$\n$\r$\n\
The program goes to $\"${PROGRAM_FOLDER}$\", its data to $\"C:\ProgramData\Tessaly Workshop\Quorvan Assistant$\", \
and a shortcut onto the desktop.$\r$\n$\r$\n\
Click Install to start, or Cancel to leave Setup without changing anything."
!insertmacro MUI_PAGE_WELCOME

!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Installation Complete"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Quorvan Assistant ${VERSION} is installed."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Installation Failed"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "Quorvan Assistant could not be installed."
!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_TITLE "Quorvan Assistant ${VERSION} is installed"
!define MUI_FINISHPAGE_TEXT "Quorvan Assistant is installed for all users of this computer. Start it from \
the shortcut $\"Quorvan Assistant$\" on the desktop.$\r$\n$\r$\nClick Finish to close Setup."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quorvan Assistant now"
!define MUI_FINISHPAGE_RUN_FUNCTION start_assistant
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

; ---- following the finisher -------------------------------------------------

Var finisher         ; its process handle, 0 when it could not be started
Var steps_seen       ; "[progress]" lines read so far
Var step_wanted
Var log_offset       ; how far the log has been read
Var said             ; what the finisher said after its first step
Var exit_code

; Setup needs an administrator: say so rather than fail half way.
Function .onInit
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "Quorvan Assistant is installed for all users of this computer, which takes \
an administrator's rights.$\r$\n$\r$\nStart Setup again as an administrator." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
FunctionEnd

; One line of the log, in $R1 with its line end: a part of the work
; ("[progress] N/M text") moves the count; any other line is something the
; finisher said ("[caption] text"), listed without its caption.
Function take_line
  StrCpy $R1 $R1 -1
  StrCpy $R2 $R1 1 -1
  ${If} $R2 == "$\r"
    StrCpy $R1 $R1 -1
  ${EndIf}
  StrCpy $R2 $R1 11
  ${If} $R2 == "[progress] "
    IntOp $steps_seen $steps_seen + 1
    ; The text behind "N/M ".
    StrCpy $R1 $R1 "" 11
    StrCpy $R3 0
    ${Do}
      StrCpy $R2 $R1 1 $R3
      ${IfThen} $R2 == "" ${|} ${ExitDo} ${|}
      IntOp $R3 $R3 + 1
    ${LoopUntil} $R2 == " "
    StrCpy $R1 $R1 "" $R3
    DetailPrint "$R1"
    Return
  ${EndIf}
  StrCpy $R2 $R1 1
  ${If} $R2 == "["
    ; Behind the caption's "] ".
    StrCpy $R3 1
    ${Do}
      StrCpy $R2 $R1 2 $R3
      ${IfThen} $R2 == "" ${|} ${ExitDo} ${|}
      IntOp $R3 $R3 + 1
    ${LoopUntil} $R2 == "] "
    ${If} $R2 == "] "
      IntOp $R3 $R3 + 1
      StrCpy $R1 $R1 "" $R3
    ${EndIf}
  ${EndIf}
  DetailPrint "$R1"
  ; The wait window's text comes before the work; the messages after it.
  ${If} $steps_seen > 0
    ${If} $said == ""
      StrCpy $said "$R1"
    ${Else}
      StrCpy $said "$said$\r$\n$R1"
    ${EndIf}
  ${EndIf}
FunctionEnd

; Reads the whole lines the finisher wrote to the log since the last look.
Function read_log
  ; Opened beside the finisher, which is writing it (FileOpen would share
  ; reading only): GENERIC_READ, every sharing, OPEN_EXISTING.
  System::Call 'kernel32::CreateFileW(w "${LOG}", i 0x80000000, i 7, p 0, i 3, i 0, p 0) p .R0'
  ${If} $R0 == -1
    Return
  ${EndIf}
  FileSeek $R0 $log_offset SET
  ${Do}
    ClearErrors
    FileRead $R0 $R1
    ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
    StrCpy $R2 $R1 1 -1
    StrLen $R3 $R1
    ; A line still being written waits for the next look (unless it is
    ; longer than a read can hold).
    ${If} $R2 != "$\n"
    ${AndIf} $R3 < ${NSIS_MAX_STRLEN}
      ${ExitDo}
    ${EndIf}
    FileSeek $R0 0 CUR $log_offset
    Call take_line
  ${Loop}
  FileClose $R0
FunctionEnd

; Starts the finisher without windows, its texts and steps going to the log.
Function start_finisher
  StrCpy $finisher 0
  StrCpy $steps_seen 0
  StrCpy $log_offset 0
  StrCpy $said ""
  SetDetailsPrint none
  Delete "${LOG}"
  SetDetailsPrint lastused
  StrCpy $R5 '"$PLUGINSDIR\files\${FINISHER}" --headless --progress "${LOG}"'
  System::Alloc 104  ; STARTUPINFOW, zeroed
  Pop $R6
  System::Call "*$R6(i 104)"
  System::Alloc 24   ; PROCESS_INFORMATION
  Pop $R7
  System::Call 'kernel32::CreateProcessW(p 0, w R5, p 0, p 0, i 0, i 0, p 0, w "$PLUGINSDIR\files", p R6, p R7) i .R8'
  ${If} $R8 <> 0
    System::Call "*$R7(p .R8, p .R9)"
    System::Call "kernel32::CloseHandle(p R9)"
    StrCpy $finisher $R8
  ${EndIf}
  System::Free $R6
  System::Free $R7
FunctionEnd

; Waits until the finisher starts part $step_wanted of its work, or ends.
Function wait_step
  ${If} $finisher == 0
    Return
  ${EndIf}
  ${Do}
    Call read_log
    ${IfThen} $steps_seen >= $step_wanted ${|} ${ExitDo} ${|}
    System::Call "kernel32::WaitForSingleObject(p $finisher, i 50) i .R9"
    ${If} $R9 == 0
      Call read_log
      ${ExitDo}
    ${EndIf}
  ${Loop}
FunctionEnd

; Waits for the finisher's end: its exit code in $exit_code, 2 when it
; could not be started.
Function wait_end
  ${If} $finisher == 0
    StrCpy $exit_code 2
    Return
  ${EndIf}
  ${Do}
    System::Call "kernel32::WaitForSingleObject(p $finisher, i 50) i .R9"
    Call read_log
  ${LoopUntil} $R9 == 0
  System::Call "kernel32::GetExitCodeProcess(p $finisher, *i .R9)"
  System::Call "kernel32::CloseHandle(p $finisher)"
  StrCpy $exit_code $R9
FunctionEnd

!macro WAIT_STEP n
  StrCpy $step_wanted ${n}
  Call wait_step
!macroend

; When the finisher did not finish: says what it said (or why nothing was
; said), keeps its exit code and stops the installation there.
Function report_failure
  ${If} $exit_code == 0
    Return
  ${EndIf}
  SetErrorLevel $exit_code
  ${If} $finisher == 0
    DetailPrint "The installation finisher could not be started."
    MessageBox MB_OK|MB_ICONSTOP "Quorvan Assistant could not be installed: the installation finisher could \
not be started." /SD IDOK
  ${ElseIf} $said != ""
    MessageBox MB_OK|MB_ICONSTOP "Quorvan Assistant could not be installed:$\r$\n$\r$\n$said" /SD IDOK
  ${Else}
    DetailPrint "The installation finisher ended with code $exit_code."
    MessageBox MB_OK|MB_ICONSTOP "Quorvan Assistant could not be installed: the installation finisher ended \
with code $exit_code." /SD IDOK
  ${EndIf}
  Abort "Quorvan Assistant could not be installed."
FunctionEnd

Function start_assistant
  ; In its own folder, as the desktop shortcut starts it.
  SetOutPath "${PROGRAM_FOLDER}"
  Exec '"${PROGRAM_FOLDER}\${ASSISTANT}"'
FunctionEnd

; ---- the installation -------------------------------------------------------

Section "Quorvan Assistant"
  InitPluginsDir
  ; The finisher's current folder is the folder of the installation files.
  SetOutPath "$PLUGINSDIR\files"
  File /r "${FILES}/*"
  DetailPrint "Installing Quorvan Assistant ${VERSION}"
  Call start_finisher
  ; One instruction here per part of the finisher's work, so that the bar
  ; moves as each part starts.
  !insertmacro WAIT_STEP 1
  !insertmacro WAIT_STEP 2
  !insertmacro WAIT_STEP 3
  !insertmacro WAIT_STEP 4
  !insertmacro WAIT_STEP 5
  !insertmacro WAIT_STEP 6
  !insertmacro WAIT_STEP 7
  Call wait_end
  ; Out of the temporary folder, so that it can be removed.
  SetDetailsPrint none
  SetOutPath "$TEMP"
  SetDetailsPrint lastused
  Call report_failure
SectionEnd
