// Resource numbers of the pictures embedded in every program file.
#pragma once

#define VB_IDI_PROGRAM 129        // program icon (also the kit's class icon)
#define VB_IDR_SMALL_ICON_PNG 200 // 16 x 16 PNG of the program icon
