#include "config/compiler_keys.h"

namespace tolvex {

namespace {

using Form = CompilerKey::Form;
using Write = CompilerKey::Write;

const CompilerKey kCompilerKeys[] = {
    {"bin_path", &HCompiler::cPath, &HCompiler::lPath, Form::kDropSlash, Write::kAlways},
    {"harbour_lib_path", &HCompiler::cPathHrbLib, &HCompiler::lPathHrbLib, Form::kDropSlash,
     Write::kAlways},
    {"def_cflags", &HCompiler::cFlags, &HCompiler::lFlags, Form::kAsWritten, Write::kAlways},
    {"def_linkflags", &HCompiler::cLinkFlagsGui, &HCompiler::lLinkFlagsGui, Form::kAsWritten,
     Write::kAlways},
    {"def_linkflagscons", &HCompiler::cLinkFlagsCons, &HCompiler::lLinkFlagsCons,
     Form::kAsWritten, Write::kAlways},
    {"def_libflags", &HCompiler::cLinkFlagsLib, &HCompiler::lLinkFlagsLib, Form::kAsWritten,
     Write::kAlways},
    {"def_syslibs", &HCompiler::cSysLibs, &HCompiler::lSysLibs, Form::kAsWritten,
     Write::kAlways},
    {"def_syslibsmt", &HCompiler::cSysLibsMt, &HCompiler::lSysLibsMt, Form::kAsWritten,
     Write::kWhenSet},
    {"def_syslibsnomt", &HCompiler::cSysLibsNoMt, &HCompiler::lSysLibsNoMt, Form::kAsWritten,
     Write::kWhenSet},
    // Only the file sets it, so it is never a value the file lacks; a file
    // without it gets no line.
    {"launcher", &HCompiler::cLauncher, &HCompiler::lLauncher, Form::kAsWritten,
     Write::kWhenSet},
    // The same: only the file sets it.
    {"tool_prefix", &HCompiler::cToolPrefix, &HCompiler::lToolPrefix, Form::kAsWritten,
     Write::kWhenSet},
};

}  // namespace

std::span<const CompilerKey> CompilerKeys() { return kCompilerKeys; }

}  // namespace tolvex
