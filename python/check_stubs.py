#!/usr/bin/python3
"""Holds the type stubs of the module zotools against the module itself.

    check_stubs.py PACKAGE_DIR EXAMPLES_DIR

imports zotools from PACKAGE_DIR (the build folder's python/) and compares
it with PACKAGE_DIR/zotools/__init__.pyi: the same public names; for every
class the same public members and constructor (its own and those of the stub
classes it derives from), each a static method, method or property alike;
for every function and method the same parameters, in order, with a
default where the module has one; and for every record array the stubs
type (a property's result), the same field names, each with the scalar
type the module's array has. Arrays are taken from the sample files of
EXAMPLES_DIR. Prints every difference and ends with status 1 when there is
one; the build runs it after building the module, so the stubs cannot drift.
"""
import ast
import inspect
import os
import sys

# The sample file each loadable class reads, for its arrays.
SAMPLES = {"Mesh": "box.prm", "PlacementFile": "track.fin", "PosNodeFile": "track.pan",
           "AiNodeFile": "track.fan"}


def public(name):
    return not name.startswith("_")


def checked_member(name):
    """A class's public members, and its constructor where it has one."""
    return public(name) or name == "__init__"


def decorator_names(node):
    names = set()
    for d in node.decorator_list:
        target = d.func if isinstance(d, ast.Call) else d
        names.add(target.attr if isinstance(target, ast.Attribute) else getattr(target, "id", ""))
    return names


def stub_parameters(function):
    a = function.args
    positional = a.posonlyargs + a.args
    first_default = len(positional) - len(a.defaults)
    out = [(p.arg, i >= first_default) for i, p in enumerate(positional)]
    out += [(p.arg, d is not None) for p, d in zip(a.kwonlyargs, a.kw_defaults)]
    return out


def split_top_level(text):
    """Splits at the commas outside brackets."""
    parts, depth, current = [], 0, ""
    for ch in text:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    if current.strip():
        parts.append(current)
    return [p.strip() for p in parts]


def runtime_parameters(function, name):
    """The parameters (name, has a default) of a function of the module:
    from Python's own signature, or from the signature line pybind11 puts
    first in a compiled function's documentation."""
    try:
        signature = inspect.signature(function)
        return [(p.name, p.default is not inspect.Parameter.empty)
                for p in signature.parameters.values()]
    except (TypeError, ValueError):
        pass
    line = (function.__doc__ or "").splitlines()[0] if function.__doc__ else ""
    if not line.startswith(name + "(") or ") ->" not in line:
        return None
    inside = line[len(name) + 1:line.rindex(") ->")]
    out = []
    for part in split_top_level(inside):
        head, _, default = part.partition("=")
        out.append((head.split(":")[0].strip(), bool(default.strip())))
    return out


def runtime_kind(value):
    if isinstance(value, staticmethod):
        return "staticmethod"
    if isinstance(value, property):
        return "property"
    return "method" if callable(value) else "attribute"


def stub_kind(node):
    if isinstance(node, ast.FunctionDef):
        decorators = decorator_names(node)
        if "staticmethod" in decorators:
            return "staticmethod"
        if "property" in decorators:
            return "property"
        return "method"
    return "attribute"


def stub_members(cls, classes):
    """The public members a stub class declares, each with its first node
    (overloads repeat a name): its own, then those of the stub classes it
    derives from (`classes`, by name) that it does not declare itself."""
    members = {}
    for node in cls.body:
        if isinstance(node, ast.FunctionDef):
            members.setdefault(node.name, node)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            members.setdefault(node.target.id, node)
    for base in cls.bases:
        if annotation_name(base) in classes:
            for name, node in stub_members(classes[annotation_name(base)], classes).items():
                members.setdefault(name, node)
    return members


def literal_fields(cls):
    """The fields a stub array class names, with the scalar type it gives
    each: __getitem__ overloads on Literal["field"] returning NDArray[numpy.X]."""
    fields = {}
    for node in cls.body:
        if not (isinstance(node, ast.FunctionDef) and node.name == "__getitem__"):
            continue
        key = node.args.args[1].annotation
        if not (isinstance(key, ast.Subscript) and getattr(key.value, "id", "") == "Literal"):
            continue
        returned = node.returns
        scalar = returned.slice.attr if isinstance(returned, ast.Subscript) and isinstance(
            returned.slice, ast.Attribute) else None
        fields[key.slice.value] = scalar
    return fields


def annotation_name(node):
    return node.id if isinstance(node, ast.Name) else None


def check(stub_path, examples_dir):
    """The differences between the stubs at stub_path and the module zotools
    (as the interpreter imports it), as sentences; none when they agree."""
    import zotools

    tree = ast.parse(open(stub_path, encoding="utf-8").read(), stub_path)
    problems = []

    classes, names = {}, {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            classes[node.name] = node
            if "type_check_only" not in decorator_names(node):
                names[node.name] = node
        elif isinstance(node, ast.FunctionDef):
            names[node.name] = node
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names[node.target.id] = node
    stub_public = {n for n in names if public(n)}
    module_public = set(zotools.__all__)
    for n in sorted(module_public - stub_public):
        problems.append("the stubs lack %s" % n)
    for n in sorted(stub_public - module_public):
        problems.append("the stubs have %s, which the module does not export" % n)

    def compare_function(label, node, function, name):
        expected = runtime_parameters(function, name)
        if expected is None:
            problems.append("%s: the module gives no signature" % label)
        elif stub_parameters(node) != expected:
            problems.append("%s: the stubs have the parameters %s, the module %s" %
                            (label, stub_parameters(node), expected))

    for name in sorted(stub_public & module_public):
        node, value = names[name], getattr(zotools, name)
        if isinstance(node, ast.FunctionDef):
            compare_function(name, node, value, name)
        elif isinstance(node, ast.ClassDef):
            if not isinstance(value, type):
                problems.append("%s is a class in the stubs, not in the module" % name)
                continue
            declared = {n: m for n, m in stub_members(node, classes).items() if checked_member(n)}
            present = {n: v for n, v in vars(value).items() if checked_member(n)}
            for n in sorted(set(present) - set(declared)):
                problems.append("the stubs lack %s.%s" % (name, n))
            for n in sorted(set(declared) - set(present)):
                problems.append("the stubs have %s.%s, which the module does not" % (name, n))
            for n in sorted(set(declared) & set(present)):
                kind = runtime_kind(present[n])
                if stub_kind(declared[n]) != kind:
                    problems.append("%s.%s is a %s in the stubs, a %s in the module" %
                                    (name, n, stub_kind(declared[n]), kind))
                elif kind in ("staticmethod", "method"):
                    compare_function("%s.%s" % (name, n), declared[n], getattr(value, n), n)

    # The record arrays: each array property's stub type against the array
    # the module gives for a sample file.
    for owner, sample in SAMPLES.items():
        if owner not in classes or not hasattr(zotools, owner):
            continue
        loaded = getattr(zotools, owner).load(os.path.join(examples_dir, sample))
        for n, member in stub_members(classes[owner], classes).items():
            if not (isinstance(member, ast.FunctionDef) and stub_kind(member) == "property"):
                continue
            array_type = annotation_name(member.returns)
            if array_type not in classes:
                continue
            fields = literal_fields(classes[array_type])
            if not fields:
                continue
            array = getattr(loaded, n)
            label = "%s.%s (%s)" % (owner, n, array_type)
            for field in sorted(set(array.dtype.names) - set(fields)):
                problems.append("%s: the stubs lack the field %s" % (label, field))
            for field, scalar in sorted(fields.items()):
                try:
                    base = array[field].dtype.base
                except (KeyError, ValueError, IndexError):
                    problems.append("%s: the module has no field %s" % (label, field))
                    continue
                if scalar is None or getattr(numpy_module(), scalar, None) != base.type:
                    problems.append("%s: the field %s is %s in the stubs, %s in the module" %
                                    (label, field, scalar, base.type.__name__))
    return problems


def numpy_module():
    import numpy

    return numpy


def main():
    package_dir, examples_dir = sys.argv[1:3]
    sys.path.insert(0, package_dir)
    problems = check(os.path.join(package_dir, "zotools", "__init__.pyi"), examples_dir)
    for problem in problems:
        print("check_stubs: " + problem)
    if problems:
        print("check_stubs: python/zotools/__init__.pyi does not match the module; change the "
              "stubs with the module")
        sys.exit(1)


if __name__ == "__main__":
    main()
