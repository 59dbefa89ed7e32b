#include "remote/secret_arguments.h"

#include <cstring>

namespace {

void Blank(char* from, char* to)
{
    for (char* p = from; p < to; ++p)
        *p = 'x';
}

// The password of "mqtt://user:PASSWORD@host...": between the first ':'
// after "//" and the last '@' before the path.
void BlankUrlPassword(char* url)
{
    char* start = std::strstr(url, "//");
    if (!start)
        return;
    start += 2;
    char* end = start + std::strcspn(start, "/?#");
    char* at = nullptr;
    for (char* p = start; p < end; ++p)
        if (*p == '@')
            at = p;
    if (!at)
        return;
    char* colon = static_cast<char*>(std::memchr(start, ':', size_t(at - start)));
    if (colon)
        Blank(colon + 1, at);
}

// The value of `name` in argv[i] ("--name=VALUE") or argv[i + 1].
char* ValueOf(int argc, char** argv, int* i, const char* name)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(argv[*i], name, n) != 0)
        return nullptr;
    if (argv[*i][n] == '=')
        return argv[*i] + n + 1;
    if (argv[*i][n] == '\0' && *i + 1 < argc)
        return argv[++*i];
    return nullptr;
}

} // namespace

void BlankSecretArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        if (char* token = ValueOf(argc, argv, &i, "--scpi-token"))
            Blank(token, token + std::strlen(token));
        else if (char* web = ValueOf(argc, argv, &i, "--http-token"))
            Blank(web, web + std::strlen(web));
        else if (char* url = ValueOf(argc, argv, &i, "--mqtt"))
            BlankUrlPassword(url);
    }
}
