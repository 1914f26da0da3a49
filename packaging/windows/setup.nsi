; "Quorvan Assistant Setup.exe": the Windows installation package. It
; unpacks the installation files into a temporary folder and runs the
; installation finisher from there (its current folder), which copies them
; into the program folder, places the desktop shortcut, moves the resource
; files to the data folder and writes the uninstall entry. The temporary
; folder goes when the setup program ends.
;
; "Quorvan Assistant Setup.exe /S" installs silently: the finisher runs
; without windows and what it says goes to the log
; "%TEMP%\Quorvan Assistant Setup.log"; the exit code is the finisher's
; (0 installed, 1 an error was reported, 2 it could not be started).
;
; Built by scripts/build-windows-setup.sh:
;   makensis -DFILES=<installation files> -DOUTFILE=<setup program> setup.nsi

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef FILES
  !error "FILES, the folder of the installation files, is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "Quorvan Assistant Setup.exe"
!endif
!define FINISHER "QuorvanAssistantFinishInstall.exe"
!define LOG "$TEMP\Quorvan Assistant Setup.log"

Name "Quorvan Assistant"
Caption "Quorvan Assistant Setup"
OutFile "${OUTFILE}"
Icon "${FILES}/QvIcon.ico"
BrandingText "Tessaly Workshop Inc."
; Writing to the program folder and to HKEY_LOCAL_MACHINE needs an
; administrator; the finisher runs with the rights it is given here.
RequestExecutionLevel admin
ShowInstDetails show
AutoCloseWindow true

VIProductVersion "3.21.0.0"
VIAddVersionKey "ProductName" "Quorvan Assistant"
VIAddVersionKey "CompanyName" "Tessaly Workshop Inc."
VIAddVersionKey "FileDescription" "Quorvan Assistant Setup"
VIAddVersionKey "FileVersion" "3.21"
VIAddVersionKey "ProductVersion" "3.21"
VIAddVersionKey "LegalCopyright" "Tessaly Workshop Inc."

Page instfiles

Section "Quorvan Assistant"
  InitPluginsDir
  ; The finisher's current folder is the folder of the installation files.
  SetOutPath "$PLUGINSDIR\files"
  File /r "${FILES}/*"
  DetailPrint "Finishing the installation"
  IfSilent silent

  ; With a user in front of it the finisher shows its own window and
  ; messages, and the setup program waits for it.
  ClearErrors
  ExecWait '"$PLUGINSDIR\files\${FINISHER}"' $0
  IfErrors not_started
  Goto finished

silent:
  ; Silently the finisher shows no window that waits for a click: its
  ; texts come back through a pipe and go to the log.
  nsExec::ExecToStack '"$PLUGINSDIR\files\${FINISHER}" --headless'
  Pop $0
  Pop $1
  FileOpen $2 "${LOG}" w
  FileWrite $2 "$1"
  FileClose $2
  DetailPrint "$1"
  StrCmp $0 "error" not_started
  StrCmp $0 "timeout" not_started
  Goto finished

not_started:
  DetailPrint "The installation finisher could not be started."
  IfSilent +2
    MessageBox MB_OK|MB_ICONSTOP "The installation finisher could not be started."
  StrCpy $0 2

finished:
  ; Out of the temporary folder, so that it can be removed.
  SetOutPath "$TEMP"
  StrCmp $0 0 done
  DetailPrint "The installation did not finish (code $0)."
  SetErrorLevel $0
done:
SectionEnd
