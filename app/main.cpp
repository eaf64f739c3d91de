// SPDX-License-Identifier: GPL-2.0-or-later
#include "quillpress_application.h"

int main(int argc, char **argv)
{
    QuillpressApplication application(argc, argv);
    return application.Run();
}
