"""Plotting and export of velmora run directories and quillet1 volume frames."""
