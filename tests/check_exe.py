#!/usr/bin/python3
"""Checks a built stempix.exe as a file: machine, subsystem, imports, version
record, icon and manifest; with --launcher, the context menu's launcher
stempixw.exe, a program of the Windows subsystem that also shows messages.

usage: check_exe.py [--launcher] EXE i386|amd64 VERSION PRODUCT_VERSION COMPANY COPYRIGHT SUMMARY

The texts are the build's own (CMakeLists.txt), which CTest passes on.

Needs Debian's python3-pefile. Prints each failed check and exits 1 if any.
"""
import re
import struct
import sys

import pefile

MACHINES = {'i386': 0x014c, 'amd64': 0x8664}
# DLLs that come with every Windows.
SYSTEM_DLLS = {'kernel32.dll', 'msvcrt.dll'}
# The launcher shows a failed run's message in a message box.
LAUNCHER_DLLS = SYSTEM_DLLS | {'user32.dll'}
SUBSYSTEMS = {2: 'windows', 3: 'console'}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_GERMAN = 0x0407
# The version strings that stay empty; the others come from the command line.
EMPTY_STRINGS = ('InternalName', 'LegalTrademarks', 'OriginalFilename',
                 'ProductName', 'Comments')

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def resources(pe, type_id):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == type_id:
            for name in entry.directory.entries:
                for lang in name.directory.entries:
                    data = lang.data.struct
                    yield name.id, lang.id, pe.get_data(data.OffsetToData,
                                                        data.Size)


def check_version(pe, version, texts):
    parts = [int(p) for p in version.split('.')]
    ms, ls = (parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]
    fixed = pe.VS_FIXEDFILEINFO[0]
    check((fixed.FileVersionMS, fixed.FileVersionLS) == (ms, ls),
          'fixed file version')
    check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (ms, ls),
          'fixed product version')
    check(fixed.FileFlags == 0, 'no flags')
    check(fixed.FileOS == 0x4, 'FileOS VOS__WINDOWS32')
    check(fixed.FileType == 1, 'FileType VFT_APP')

    expected = dict({name: '' for name in EMPTY_STRINGS}, FileVersion=version,
                    **texts)
    tables = {}
    translations = []
    for info in pe.FileInfo[0]:
        for table in getattr(info, 'StringTable', []):
            tables[table.LangID.decode()] = {
                k.decode('utf-8'): v.decode('utf-8')
                for k, v in table.entries.items()}
        for var in getattr(info, 'Var', []):
            translations.append(var.entry.get(b'Translation'))
    check(list(tables) == ['040704E4'], f'one string table 040704E4: {tables}')
    strings = tables.get('040704E4', {})
    check(strings == expected, f'version strings: {strings}')
    check(translations == ['0x0407 0x04e4'], f'translation: {translations}')
    versions = list(resources(pe, RT_VERSION))
    check([lang for _, lang, _ in versions] == [LANG_GERMAN],
          'version record in German')


def check_icon(pe):
    groups = list(resources(pe, RT_GROUP_ICON))
    check(len(groups) == 1, 'one icon group')
    if not groups:
        return
    data = groups[0][2]
    _, kind, count = struct.unpack_from('<HHH', data)
    check(kind == 1 and count == 1, 'one image in the icon')
    width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from(
        '<BBBBHHIH', data, 6)
    check((width, height, colours, bits) == (32, 32, 16, 4),
          f'32 x 32 in 16 colours: {(width, height, colours, bits)}')
    images = {name: image for name, _, image in resources(pe, RT_ICON)}
    image = images.get(icon_id, b'')
    check(len(images) == 1 and len(image) == size, 'the icon image')
    if len(image) >= 40:
        header = struct.unpack_from('<IiiHH', image)
        check(header == (40, 32, 64, 1, 4), f'icon bitmap header: {header}')


def check_manifest(pe):
    manifests = list(resources(pe, RT_MANIFEST))
    check([name for name, _, _ in manifests] == [1], 'one manifest, id 1')
    text = manifests[0][2].decode('utf-8') if manifests else ''
    check('level="asInvoker"' in text, 'manifest asks for asInvoker')
    check(text.count('<supportedOS ') == 5, 'manifest names Windows versions')
    check(re.search(r'<activeCodePage [^>]*>UTF-8</activeCodePage>', text),
          'manifest sets the ANSI code page to UTF-8')
    check(re.search(r'<longPathAware [^>]*>true</longPathAware>', text),
          'manifest makes the program long path aware')


def main():
    args = sys.argv[1:]
    launcher = args[:1] == ['--launcher']
    if launcher:
        args = args[1:]
    if len(args) != 7 or args[1] not in MACHINES:
        sys.exit(__doc__.strip().splitlines()[4])
    path, machine, version = args[:3]
    texts = dict(zip(('ProductVersion', 'CompanyName', 'LegalCopyright',
                      'FileDescription'), args[3:]))
    pe = pefile.PE(path)
    check(pe.FILE_HEADER.Machine == MACHINES[machine], f'machine {machine}')
    subsystem = 'windows' if launcher else 'console'
    check(SUBSYSTEMS.get(pe.OPTIONAL_HEADER.Subsystem) == subsystem,
          f'{subsystem} subsystem')
    dlls = {i.dll.decode().lower() for i in pe.DIRECTORY_ENTRY_IMPORT}
    allowed = LAUNCHER_DLLS if launcher else SYSTEM_DLLS
    check(dlls <= allowed, f'imports only system DLLs: {sorted(dlls)}')
    check_version(pe, version, texts)
    check_icon(pe)
    check_manifest(pe)
    for failure in failures:
        print(f'{path}: wrong: {failure}')
    if failures:
        sys.exit(1)
    print(f'{path}: {machine}, {subsystem}, {sorted(dlls)}, version record, '
          'icon and manifest as they should be')


if __name__ == '__main__':
    main()
