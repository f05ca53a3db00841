// Resource numbers of the pictures embedded in every program file.
#pragma once

#define VB_IDI_PROGRAM 129            // program icon (also the kit's class icon)
#define VB_IDR_SMALL_ICON_PNG 200     // 16 x 16 PNG of the program icon
#define VB_IDR_SYSTEM_BUTTONS 201     // 729 x 20 title-bar button strip, PNG without its signature
#define VB_IDR_GLOW_SPRITE 202        // 41 x 28 glow-button strip (three 13 x 28 cells), PNG
