// SPDX-License-Identifier: GPL-2.0-or-later
#include "image_arguments.h"

namespace {

// head, then the fixed options and the label, output and folder of most cases.
Args WithTail(Args head)
{
    head.insert(head.end(), {"-T", "-D", "-rational-rock", "-V", "DISC", "-o", "/tmp/out.iso",
                             "/home/user/data"});
    return head;
}

// A case with the values of most cases and the ticks given.
IsoCase Ticked(const char *name, bool longJoliet, bool isoLevel4, bool udf, Args head)
{
    return {name, "/home/user/data",        "/tmp/out.iso", "DISC", "", longJoliet, isoLevel4, udf,
            "",   WithTail(std::move(head))};
}

} // namespace

const std::vector<IsoCase> &IsoCases()
{
    static const std::vector<IsoCase> cases = {
        Ticked("None", false, false, false, {"-J"}),
        Ticked("LongJoliet", true, false, false, {"-joliet-long"}),
        Ticked("IsoLevel4", false, true, false, {"-J", "-iso-level", "4"}),
        Ticked("Udf", false, false, true, {"-J", "-udf"}),
        Ticked("LongJolietAndIsoLevel4", true, true, false, {"-joliet-long", "-iso-level", "4"}),
        Ticked("LongJolietAndUdf", true, false, true, {"-joliet-long", "-udf"}),
        Ticked("IsoLevel4AndUdf", false, true, true, {"-J", "-iso-level", "4", "-udf"}),
        Ticked("All", true, true, true, {"-joliet-long", "-iso-level", "4", "-udf"}),
        {"AllAndTwoWordsOfExtraOptions",
         "/src",
         "/o/x.iso",
         "ISO-LABEL",
         "  -input-charset\t iso8859-1 ",
         true,
         true,
         true,
         "",
         {"-joliet-long", "-iso-level", "4", "-udf", "-T", "-D", "-rational-rock", "-input-charset",
          "iso8859-1", "-V", "ISO-LABEL", "-o", "/o/x.iso", "/src"}},
        {"FieldsWithBlanksAndQuotes",
         "/my \"src\" $HOME",
         "/o/it's a \\ file",
         "",
         "",
         true,
         false,
         false,
         "",
         {"-joliet-long", "-T", "-D", "-rational-rock", "-V", "", "-o", "/o/it's a \\ file",
          "/my \"src\" $HOME"}},
        {"FolderOfOneBlank",
         " ",
         "x",
         "L",
         "",
         false,
         false,
         false,
         "",
         {"-J", "-T", "-D", "-rational-rock", "-V", "L", "-o", "x", " "}},
        {"BothEmpty", "", "", "L", "", true, false, false, "Choose a folder", {}},
        {"OutputEmpty", "/src", "", "L", "", true, false, false, "Choose an ISO-FILE", {}},
    };
    return cases;
}

void PrintTo(const IsoCase &c, std::ostream *out)
{
    *out << c.Name;
}

Args VideoDvdArguments(const std::string &sourceFolder, const std::string &outputFile)
{
    return {"-dvd-video", "-udf", "-o", outputFile, sourceFolder};
}

Args TerminalArguments(const std::string &title)
{
    return {"-T", title, "-hold", "-e", "mkisofs"};
}
