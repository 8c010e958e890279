#!/usr/bin/env bash
# Checks that docs/ARCHITECTURE.md matches the code:
# - every "`file`: `function`" names a file of the tree that holds the function (Class::name, or
#   name followed by "("), and every source file the map names exists;
# - every `Class::name` the map mentions is a name the code uses;
# - in each path, each step reaches the next one the way the words after its "→" say (calls, starts
#   as a job, raises or writes what the next reads, ...), judged from the function's body in its file.
# shellcheck disable=SC2016 # the backticks in the patterns are the map's own
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

doc=docs/ARCHITECTURE.md
failures=0
steps=0
declare -A texts=()

fail()
{
    echo "$doc: $*"
    failures=$((failures + 1))
}

while IFS= read -r step; do
    file="${step%%\`: \`*}"
    file="${file#\`}"
    function="${step#*\`: \`}"
    function="${function%\`}"
    name="${function##*::}"
    steps=$((steps + 1))

    if [[ ! -f "$file" ]]; then
        fail "no file $file (step $function)"
        continue
    fi
    [[ -n "${texts[$file]+set}" ]] || texts[$file]="$(< "$file")"
    call="(^|[^A-Za-z0-9_])$name ?\\("
    if [[ "${texts[$file]}" != *"$function"* && ! "${texts[$file]}" =~ $call ]]; then
        fail "$file has no $function"
    fi
done < <(grep -oE '`[^`]+\.(cpp|h)`: `[A-Za-z_:]+`' "$doc")

# Every source file the map names, in steps or elsewhere in the text, is a path from the top of the
# tree that exists.
while IFS= read -r named; do
    named="${named//\`/}"
    [[ "$named" != *'*'* && ! -e "$named" ]] || continue
    fail "no file $named"
done < <(grep -oE '`[^` ]+\.(cpp|h|md|sh)`' "$doc" | sort -u)

# Every Class::name in the text (notes included) is made of names that the code uses.
declare -A known=()
while IFS= read -r word; do
    known[$word]=1
done < <(git ls-files -z '*.cpp' '*.h' | xargs -0 cat | grep -oE '[A-Za-z_][A-Za-z0-9_]*' | sort -u)
while IFS= read -r named; do
    named="${named//\`/}"
    [[ "$named" == juce::* || "$named" == std::* ]] && continue
    IFS=: read -ra parts <<< "$named"
    for part in "${parts[@]}"; do
        if [[ -n "$part" && -z "${known[$part]:-}" ]]; then
            fail "the code has no $part (in $named)"
            break
        fi
    done
done < <(grep -oE '`[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)+`' "$doc" | sort -u)

# The links between the steps ------------------------------------------------------------------

# Prints the bodies of every definition of a function (all its overloads) in a file: from the
# definition at the start of a line, "Class::name (" or "name (", to its matching brace. Comments are
# left out and string literals emptied, so that only code counts.
read -r -d '' bodyScript << 'AWK' || true
function skipQuoted(p, quote,    c)
{
    for (p++; p <= size; p++)
    {
        c = substr(text, p, 1)
        if (c == "\\") p++
        else if (c == quote) return p + 1
    }
    return p
}
function skipComment(p,    end)
{
    if (substr(text, p + 1, 1) == "/")
    {
        end = index(substr(text, p), "\n")
        return end == 0 ? size + 1 : p + end - 1
    }
    end = index(substr(text, p + 2), "*/")
    return end == 0 ? size + 1 : p + end + 3
}
function isComment(p) { return substr(text, p, 1) == "/" && (substr(text, p + 1, 1) == "/" || substr(text, p + 1, 1) == "*") }
function printBody(p,    c, depth, from, out)
{
    # After the parameter list: "{" starts the body, ";" or "=" ends a declaration.
    for (depth = 1; p <= size; p++)
    {
        c = substr(text, p, 1)
        if (c == "\"" || c == "'") { p = skipQuoted(p, c) - 1; continue }
        if (isComment(p)) { p = skipComment(p) - 1; continue }
        if (c == "(") depth++
        else if (c == ")") depth--
        else if (depth == 0 && (c == ";" || c == "=")) return
        else if (depth == 0 && c == "{") break
    }
    out = ""
    from = p
    for (depth = 0; p <= size; p++)
    {
        c = substr(text, p, 1)
        if (c == "\"" || c == "'")
        {
            out = out substr(text, from, p - from) c c
            p = skipQuoted(p, c) - 1
            from = p + 1
        }
        else if (isComment(p))
        {
            out = out substr(text, from, p - from)
            p = skipComment(p) - 1
            from = p + 1
        }
        else if (c == "{") depth++
        else if (c == "}" && --depth == 0)
        {
            print out substr(text, from, p - from + 1)
            return
        }
    }
}
{ lines[NR] = $0 }
END {
    text = ""
    for (i = 1; i <= NR; i++) { starts[i] = length(text) + 1; text = text lines[i] "\n" }
    size = length(text)
    head = (index(fn, "::") ? "" : "(^|[^A-Za-z0-9_:~])") fn " ?\\("
    for (i = 1; i <= NR; i++)
        if (lines[i] ~ /^[A-Za-z_]/ && match(lines[i], head))
            printBody(starts[i] + RSTART + RLENGTH - 1)
}
AWK

declare -A bodies=()
body=""

# Sets body to the bodies of function in file; false when the file defines no such function.
bodyOf()
{
    local key="$1|$2"
    if [[ -z "${bodies[$key]+set}" ]]; then
        bodies[$key]="$(awk -v fn="$2" "$bodyScript" "$1" 2> /dev/null || true)"
    fi
    body="${bodies[$key]}"
    [[ -n "$body" ]]
}

# Patterns of the words after "→" (the link to the next step) and of the code they look for.
notName='(^|[^A-Za-z0-9_])'
returnsTo='^returns to `([^`]+)`[^,]*, which (.+)$'
callsBack='^calls `([^`]+)`, the callback of step ([0-9]+), which (.+)$'
postsMessage="^posts message ([0-9]+), which the [a-z]+'s \`([^\`]+)\` hands to$"
handsOver='^([a-z ]+)`([^`]+)`[^,]*, which (the next|step [0-9]+) (reads|takes|calls)( through `([^`]+)`)?$'
namedTarget='which step ([0-9]+) (reads|takes|calls)'
startsJob='[Ss]tart[A-Za-z]* ?\(|std::j?thread'
postsToTable='(announce|post|answer|answerWithOffer|postSelected|PostSlotMessage) ?\('

# The patterns are built in a variable first: quoted parts of a pattern after =~ match literally.
hasWord() { local re="$notName$2([^A-Za-z0-9_]|\$)"; [[ "$1" =~ $re ]]; }
hasCall() { local re="$notName$2 ?\\("; [[ "$1" =~ $re ]]; }
raises() { local re="$notName$2(\\[[^]]*\\])?\\.raise ?\\("; [[ "$1" =~ $re ]]; }
# An assignment to it (or to a member or element of it), or a set or store.
writes() { local re="$notName$2(\\[[^]]*\\]|\\.[A-Za-z_]+)* *(=[^=]|\\.(set|store) ?\\()"; [[ "$1" =~ $re ]]; }
# Used other than as the left side of a plain assignment.
reads() { hasWord "$(sed -E "s/$notName$2(\\[[^]]*\\])? *=[^=]/\\1/g" <<< "$1")" "$2"; }

# The steps of the current path: "chain.number" -> file, function and link; items under a step are
# "chain.number.item".
declare -A stepFile=() stepFunction=() stepLink=() stepLine=()
declare -a order=()
title=""
chain=0
previousNumber=0
lastStep=""
items=0

# Sets found to the file of the step that names this function, else to the file of step near.
findFunction()
{
    local function="$1" near="$2" key
    for key in "${order[@]}"; do
        if [[ "${stepFunction[$key]}" == "$function" ]]; then
            found="${stepFile[$key]}"
            return
        fi
    done
    found="${stepFile[$near]}"
}

# Checks that function from (in fromFile, step fromKey) reaches function to (in toFile) as link says;
# sets why and returns false when it does not.
reaches()
{
    local fromFile="$1" from="$2" link="$3" toFile="$4" to="$5" fromKey="$6"
    local toName="${to##*::}"

    if ! bodyOf "$fromFile" "$from"; then
        why="$fromFile defines no $from"
        return 1
    fi

    if [[ "$link" == "calls" ]]; then
        hasCall "$body" "$toName" || why="$from does not call $toName"

    elif [[ "$link" == "starts as a job" ]]; then
        { hasWord "$body" "$toName" && [[ "$body" =~ $startsJob ]]; } || why="$from does not start $toName as a job"

    elif [[ "$link" =~ $returnsTo ]]; then
        # Back in an earlier step's function, which goes on.
        local anchor="${BASH_REMATCH[1]}" rest="${BASH_REMATCH[2]}" key earlier=""
        for key in "${order[@]}"; do
            [[ "$key" == "$fromKey" ]] && break
            [[ "${key%%.*}" == "${fromKey%%.*}" && "${stepFunction[$key]}" == "$anchor" ]] && earlier="$key"
        done
        if [[ -z "$earlier" ]]; then
            why="it returns to $anchor, which is no earlier step"
        else
            reaches "${stepFile[$earlier]}" "$anchor" "$rest" "$toFile" "$to" "$earlier"
            return
        fi

    elif [[ "$link" =~ $callsBack ]]; then
        # The callback that an earlier step handed on: its code is in that step's body.
        local callback="${BASH_REMATCH[1]}" giver="${fromKey%%.*}.${BASH_REMATCH[2]}" rest="${BASH_REMATCH[3]}"
        if ! hasCall "$body" "$callback"; then
            why="$from does not call $callback"
        elif [[ -z "${stepFunction[$giver]:-}" ]]; then
            why="there is no step ${giver#*.} to give the callback"
        else
            reaches "${stepFile[$giver]}" "${stepFunction[$giver]}" "$rest" "$toFile" "$to" "$giver"
            return
        fi

    elif [[ "$link" == "the user's answer comes back to" ]]; then
        grep -qE "^[[:space:]].*$notName$toName ?\(" "$fromFile" || why="no callback in $fromFile calls $toName"

    elif [[ "$link" =~ $postsMessage ]]; then
        # Posted into the instance table; the handler's "case <message>:" hands it on.
        local message="${BASH_REMATCH[1]}" handler="${BASH_REMATCH[2]}" found
        if ! [[ "$body" =~ $postsToTable ]]; then
            why="$from posts no message"
        else
            findFunction "$handler" "$fromKey"
            if ! bodyOf "$found" "$handler"; then
                why="$found defines no $handler"
            elif ! awk -v n="$message" '$0 ~ "case " n ":" { on = 1 } on { print } on && /break;/ { exit }' <<< "$body" \
                | grep -qE "$notName$toName([^A-Za-z0-9_]|$)"; then
                why="$handler does not hand message $message to $toName"
            fi
        fi

    elif [[ "$link" =~ $handsOver ]]; then
        # A flag or value that this step raises or writes and the next one reads.
        local verb="${BASH_REMATCH[1]}" writer="${BASH_REMATCH[2]##*::}" reader="${BASH_REMATCH[6]:-${BASH_REMATCH[2]}}"
        reader="${reader##*::}"
        case "$verb" in
            "raises ") raises "$body" "$writer" || why="$from does not raise $writer" ;;
            "writes ") writes "$body" "$writer" || why="$from does not write $writer" ;;
            *) hasWord "$body" "$writer" || why="$from does not use $writer" ;;
        esac
        if [[ -z "$why" ]]; then
            if ! bodyOf "$toFile" "$to"; then
                why="$toFile defines no $to"
            else
                reads "$body" "$reader" || why="$to does not read $reader"
            fi
        fi

    else
        why="unknown link \"$link\""
    fi
    [[ -z "$why" ]]
}

checkPath()
{
    local key next link target number
    for ((i = 0; i < ${#order[@]}; i++)); do
        key="${order[$i]}"
        link="${stepLink[$key]}"
        number="${key#*.}"
        why=""

        if [[ "$key" == *.*.* ]]; then
            # An item under a step: it calls that step, or that step calls it.
            local parent="${key%.*}"
            if [[ "$link" == "calls it" ]]; then
                reaches "${stepFile[$key]}" "${stepFunction[$key]}" calls "${stepFile[$parent]}" "${stepFunction[$parent]}" "$key" || true
            elif [[ "$link" == "called by it" ]]; then
                reaches "${stepFile[$parent]}" "${stepFunction[$parent]}" calls "${stepFile[$key]}" "${stepFunction[$key]}" "$parent" || true
            else
                why="an item under a step ends in \"→ calls it\" or \"→ called by it\""
            fi
            [[ -z "$why" ]] || fail "line ${stepLine[$key]}: \"$title\", the item ${stepFunction[$key]} under step ${parent#*.}: $why"
            continue
        fi

        # The step it reaches: the one that the link names, else the next one of its list.
        target=""
        if [[ "$link" =~ $namedTarget ]]; then
            target="${key%%.*}.${BASH_REMATCH[1]}"
        else
            for ((j = i + 1; j < ${#order[@]}; j++)); do
                next="${order[$j]}"
                [[ "$next" == *.*.* ]] && continue
                [[ "${next%%.*}" == "${key%%.*}" ]] && target="$next"
                break
            done
        fi

        if [[ -z "$link" ]]; then
            [[ -z "$target" ]] || why="no \"→\" says how it reaches step ${target#*.}"
        elif [[ -z "$target" || -z "${stepFunction[$target]:-}" ]]; then
            why="\"→ $link\" leads to no step"
        else
            reaches "${stepFile[$key]}" "${stepFunction[$key]}" "$link" "${stepFile[$target]}" "${stepFunction[$target]}" "$key" || true
        fi
        [[ -z "$why" ]] || fail "line ${stepLine[$key]}: \"$title\", step $number (${stepFunction[$key]}): $why"
    done
    stepFile=() stepFunction=() stepLink=() stepLine=() order=()
    chain=0
    previousNumber=0
    lastStep=""
}

stepPair='`([^`]+\.(cpp|h))`: `([A-Za-z_:]+)`'
linkWords=' → (.*)$'
numberedStep='^([0-9]+)\. '
itemUnderStep='^ +- '
inPaths=false
lineNumber=0
links=0
while IFS= read -r line; do
    lineNumber=$((lineNumber + 1))
    if [[ "$line" == "## "* ]]; then
        [[ ${#order[@]} -eq 0 ]] || checkPath
        [[ "$line" == "## Paths" ]] && inPaths=true || inPaths=false
        continue
    fi
    $inPaths || continue
    if [[ "$line" == "### "* ]]; then
        [[ ${#order[@]} -eq 0 ]] || checkPath
        title="${line#\#\#\# }"
        continue
    fi

    if ! [[ "$line" =~ $stepPair ]]; then
        [[ ! "$line" =~ $numberedStep ]] || fail "line $lineNumber: \"$title\", step ${BASH_REMATCH[1]} names no \`file\`: \`function\`"
        continue
    fi
    file="${BASH_REMATCH[1]}"
    function="${BASH_REMATCH[3]}"
    link=""
    if [[ "$line" =~ $linkWords ]]; then
        link="${BASH_REMATCH[1]}"
        links=$((links + 1))
    fi

    if [[ "$line" =~ $numberedStep ]]; then
        number="${BASH_REMATCH[1]}"
        # A list that starts again at 1 is another chain of the same path.
        if [[ "$number" -le "$previousNumber" ]]; then
            chain=$((chain + 1))
        fi
        previousNumber="$number"
        key="$chain.$number"
        lastStep="$key"
        items=0
    elif [[ "$line" =~ $itemUnderStep && -n "$lastStep" ]]; then
        items=$((items + 1))
        key="$lastStep.$items"
    else
        continue
    fi
    stepFile[$key]="$file"
    stepFunction[$key]="$function"
    stepLink[$key]="$link"
    stepLine[$key]="$lineNumber"
    order+=("$key")
done < "$doc"
[[ ${#order[@]} -eq 0 ]] || checkPath

if [[ $steps -eq 0 || $links -eq 0 ]]; then
    echo "$doc: no steps or no links found"
    exit 1
fi
if [[ $failures -gt 0 ]]; then
    exit 1
fi
echo "architecture map: $steps steps ok, $links links ok"
