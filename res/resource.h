// Resource and command identifiers, shared by the resource script and the code.
#pragma once

#define IDS_APP_TITLE 103
#define IDR_MAINFRAME 109 // class name string, menu and accelerators
#define IDI_LARGE 107
#define IDI_SMALL 108

#define CMD_ACCELERATOR 104 // sent by Alt+"/" and Alt+"?"; nothing handles it
#define CMD_EXIT 105
#define CMD_RAW 32771
#define CMD_UPDATE 32773
#define CMD_HELP 65535 // the greyed top-level item
