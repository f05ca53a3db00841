// Resource numbers of the pictures embedded in every program file.
#pragma once

#define VB_IDI_PROGRAM 129            // program icon (also the kit's class icon)
#define VB_IDR_SMALL_ICON_PNG 200     // 16 x 16 PNG of the program icon
#define VB_IDR_SYSTEM_BUTTONS 201     // 729 x 20 title-bar button strip, PNG without its signature
#define VB_IDR_GLOW_SPRITE 202        // 41 x 28 glow-button strip (three 13 x 28 cells), PNG
#define VB_IDR_MSGBOX_STRIP 220       // 2 x 160 message-box face strip, PNG
#define VB_IDR_MSGBOX_ICONS 221       // 200 x 40 five 40 x 40 message-box icons, PNG
#define VB_IDR_NOTICE_SKIN 222        // 433 x 209 skin picture of the program's notices, PNG
#define VB_IDR_MENU_CHECK 210          // 16 x 16 check mark of checked menu items, PNG
#define VB_IDR_COMBO_FRAME 211         // 40 x 26 combo-box frames (normal, hot cells of 20 x 26), PNG
#define VB_IDR_COMBO_ARROW 212         // 30 x 12 combo-box arrows (down, up cells of 15 x 12), PNG
#define VB_IDR_CONFIRM_SKIN 230       // 350 x 167 background of the quit confirmation, PNG
#define VB_IDR_LIST_CHECK 240         // 68 x 17 list-row check boxes (four 17 x 17 cells), PNG without its signature

// The pictures of the kit's controls at 1.5 and 2 times their size (whole
// PNG files): the number of the picture plus VB_ART_150 or VB_ART_200. The
// kit draws the nearest larger one on a scaled display (ui/image.h).
#define VB_ART_150 1000
#define VB_ART_200 2000
#define VB_IDR_SYSTEM_BUTTONS_150 1201
#define VB_IDR_SYSTEM_BUTTONS_200 2201
#define VB_IDR_GLOW_SPRITE_150 1202
#define VB_IDR_GLOW_SPRITE_200 2202
#define VB_IDR_MSGBOX_ICONS_150 1221
#define VB_IDR_MSGBOX_ICONS_200 2221
#define VB_IDR_MENU_CHECK_150 1210
#define VB_IDR_MENU_CHECK_200 2210
#define VB_IDR_COMBO_FRAME_150 1211
#define VB_IDR_COMBO_FRAME_200 2211
#define VB_IDR_COMBO_ARROW_150 1212
#define VB_IDR_COMBO_ARROW_200 2212
#define VB_IDR_LIST_CHECK_150 1240
#define VB_IDR_LIST_CHECK_200 2240
