// SPDX-License-Identifier: GPL-3.0-or-later
int tabrinoVanishedLibrary()
{
    return 0;
}
