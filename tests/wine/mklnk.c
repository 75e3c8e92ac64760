/* Makes a shortcut with the system's own shell: IShellLinkW, saved through
 * IPersistFile::Save, as Explorer makes one.
 *
 *   mklnk.exe <shortcut path> <target> [<arguments> [<working directory>]]
 *
 * Exits 0 when the shortcut was saved. */
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
    IShellLinkW* link = NULL;
    IPersistFile* file = NULL;
    HRESULT result;
    if (argc < 3) {
        fwprintf(stderr, L"usage: mklnk.exe SHORTCUT TARGET [ARGUMENTS [WORKING_DIRECTORY]]\n");
        return 2;
    }
    CoInitialize(NULL);
    result = CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW, (void**)&link);
    if (SUCCEEDED(result)) result = IShellLinkW_SetPath(link, argv[2]);
    if (SUCCEEDED(result) && argc > 3) result = IShellLinkW_SetArguments(link, argv[3]);
    if (SUCCEEDED(result) && argc > 4) result = IShellLinkW_SetWorkingDirectory(link, argv[4]);
    if (SUCCEEDED(result)) result = IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void**)&file);
    if (SUCCEEDED(result)) result = IPersistFile_Save(file, argv[1], TRUE);
    if (file != NULL) IPersistFile_Release(file);
    if (link != NULL) IShellLinkW_Release(link);
    CoUninitialize();
    if (FAILED(result)) {
        fwprintf(stderr, L"mklnk: 0x%08lx\n", (unsigned long)result);
        return 1;
    }
    return 0;
}
