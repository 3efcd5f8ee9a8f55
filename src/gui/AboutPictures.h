// The About window's pictures, drawn in code: the program picture and the donate picture.
#pragma once

#include <QPixmap>

// 78 x 99: a quill over a strip of film with a subtitle bar.
QPixmap ProgramPicture();
// 62 x 30: a rounded "Donate" button.
QPixmap DonatePicture();
