// The sub-commands of quillcraft-cli; each lives in its own Cli<Name>.cpp.
#pragma once

#include <string>
#include <vector>

// Exit codes of every command.
constexpr int kExitOk = 0;
constexpr int kExitRefused = 1; // input refused or could not be read; message on stderr
constexpr int kExitUsage = 2;   // the command line itself is wrong

using CliArgs = std::vector<std::string>; // the words after the command name

int CliDump(const CliArgs &args);
int CliCheck(const CliArgs &args);
int CliRender(const CliArgs &args);
int CliPreview(const CliArgs &args);
int CliConvert(const CliArgs &args);
int CliSon2VobSub(const CliArgs &args);
int CliVerify(const CliArgs &args);
