#!/usr/bin/env python3
"""Generates common/EnglishTexts.cpp, the built-in English texts of every language key, and
resources/Languages/Deutsch.lang, the German language file, with every key in step.

    scripts/gen_english_texts.py [--output common/EnglishTexts.cpp] [--report]

Everything it reads is in the repository, below resources/Languages/:

  * English/Keys.txt, the key list: one key a line, together with the keys of EXTRA_KEYS below;
  * English/Quoted/Texts.tsv, the texts quoted by the windows' design, which stay exactly so;
  * a few texts that the design gives in prose rather than quoted next to their key, written
    out in PROSE_TEXTS below.

Every other key takes its text from the reviewed tables, resources/Languages/English/*.tsv,
written by hand from where the windows show the key; a key in no table gets a text read from its
own name ("Add_a_New_Class" -> "Add a New Class"). A table line is 'key<TAB>text'; lines that
start with '#' and empty lines are skipped; in a text \n, \r, \t and \\ stand for a line feed,
a carriage return, a tab and a backslash. Keys.txt holds one key a line, with the same comments.
The tables are never written by this script. It stops with an error when a table names a key
that does not exist, names a key twice, or gives a text to a key whose text is quoted (quoted
texts stay exactly as quoted), or when a text's '%' is no printf conversion.

The German texts are in resources/Languages/Deutsch.tsv (same format); Deutsch.lang is written
from it with one entry for every key in key order, an empty text (the English one shows) where
nothing is translated, so that a key added or renamed reaches the German file. A German text
for a key that does not exist, or whose printf conversions differ from the English text's,
stops the script.

The table is emitted sorted by key in byte order, so the program can binary-search it. Only the
Python standard library is used, so the script runs on a bare machine. --report lists where each
text came from and which keys got a text from their name, for review.
"""

import argparse
import glob
import os
import re
import sys


def two_part_text(title, description):
    """A combo entry's bold title line and its description, drawn side by side: a title that ends
    in a comma gets a blank before a description that starts with a letter ("Qualify, sort on...")."""
    if title.endswith(",") and description[:1].isalpha():
        description = " " + description
    return title + "\n" + description


# Texts that the design spells out in words ("A" followed by the web name and " B") or by position
# ("the two header keys: "A" and "B""), so that no pattern can pair them with their key.
WEB_NAME = "Vexola"
PROSE_TEXTS = {
    "lgLabel_Account_Settings": WEB_NAME + " Account Settings",
    "lgLabel_Account_Settings_Details": "Enter the " + WEB_NAME + " username and password",
    "lgLabel_Vexola_Info": "In order to use the " + WEB_NAME
    + " services, you must log in with your username and password.\r\n\r\n"
    "This should be the username and password which are asociated with your organization.",
    "lgLabel_New_User": "Not Registered yet?\r\nClick here to register new user",
    "lgLabel_Live_Upload_Info": "Publish the result on " + WEB_NAME + " live",
    "lgLabel_Select_Merge_Type": "General Settings",
    "lgLabel_Select_Merge_Type_Special": "Select the name and the merge method",
    "lgCombo_MostPoints": two_part_text("Most Points,", "sort on most points"),
    "lgCombo_MergeMostPoints": "Most Points Sort",
    "lgCombo_LessPoints": two_part_text("Least Points,", "sort on least points"),
    "lgCombo_MergeLessPoints": "Least Points Sort",
}

# Menu entries whose key repeats the name of the popup they sit in ("lgMenu_Help_About" in Help):
# their text is the entry's own name.
PROSE_TEXTS.update({
    "lgMenu_File_Exit": "Exit",
    "lgMenu_Help_Contents": "Contents",
    "lgMenu_Help_Change_Language": "Change Language",
    "lgMenu_Help_About": "About",
})

# Keys that the product package names as additional field captions but the key list leaves out;
# without them the event fields would show their key.
EXTRA_KEYS = ["lgHeader_Chief", "lgHeader_Race_Director", "lgHeader_Other", "lgHeader_Sport"]
# The print footer view's column keys and the header's name of an unknown run type, which the
# views' design names but the key list leaves out.
EXTRA_KEYS += ["lgFooter_Value1", "lgFooter_Value2", "lgFooter_Value3", "lgLabel_Unknown"]
# The lap rows name a white flag "lgLabel_White_Flag"; the key list spells it with a small "l",
# and keys are case-sensitive, so without it an operator would read the raw key.
EXTRA_KEYS += ["lgLabel_White_Flag"]

# Keys that the windows translate but the key list leaves out, so that the window would show the
# key itself: the text object's colour tooltip, the championship list page's title, the lap
# chart's competitor column, the template window's name, the leader view's time-led column and
# the column chooser's last pit lap (spelt with a small "l" there). Their texts are in the tables.
EXTRA_KEYS += ["lgHint_Change_Colors", "lgTitle_Championships", "lgHeader_Competitors", "lgLabel_Resultviewer",
               "lgHeader_TotalTime", "lgHeader_LastPitlap"]

# The console's splash window and what its start tells the operator when it cannot go on.
CONSOLE_TEXTS = {
    "lgMsgGeneral_Copyright": "Copyright (C) The Tarvex race timing project. All rights reserved.",
    "lgMsgError_No_Network_Interface":
        "No network interface is up on this computer, so the console cannot reach a timing server.",
    "lgMsgError_Server_Program_Missing": "The timing server cannot be started: %s was not found.",
    "lgMsgError_Server_Start_Failed": "The timing server %s cannot be started: %s",
    "lgMsgError_Server_Ended": "The timing server ended before it was ready (%s).",
    "lgMsgError_Server_Not_Ready": "The timing server did not answer on port %d within %d seconds.",
    "lgMsgError_Server_Not_Running": "The timing server is not running.",
    "lgMsgError_Server_Connection_Failed": "The console could not connect to the timing server at %s, port %d.",
}
EXTRA_KEYS += list(CONSOLE_TEXTS)
# The decoder wizard's notice that the server cannot hear the decoders of the network.
EXTRA_KEYS += ["lgLabel_Network_Decoders_Unreachable"]
PROSE_TEXTS.update(CONSOLE_TEXTS)

# What the backup and restore dialog tells the operator beyond the texts of its design.
BACKUP_TEXTS = {
    "lgMsgGeneral_Backup_Nothing_To_Back_Up": "The timing server holds no file to back up.",
    "lgMsgGeneral_Backup_Too_Large": "The backup is too large: a backup holds at most 1 GB.",
    "lgMsgGeneral_Unable_to_Write_Backup": "The backup cannot be written to %s:\r\n\r\n%s",
    "lgMsgGeneral_Restore_While_Timing": "A run is being timed. Stop the run before you restore a backup.",
    "lgMsgGeneral_Restore_Nothing_To_Restore": "The backup holds no file to restore with the chosen options.",
    "lgMsgGeneral_Restore_Files_Not_Written":
        "These files could not be written on the timing server, so its data was not restored:\r\n\r\n%s",
    "lgMsgGeneral_Backup_No_Answer": "The timing server did not answer in time, so the work was stopped.",
}
EXTRA_KEYS += list(BACKUP_TEXTS)
PROSE_TEXTS.update(BACKUP_TEXTS)

# What the server connection and password dialogs show beyond the texts of their design: the
# connection dialog's caption and label as keys, and the refusals of the mended checks.
SHELL_DIALOG_TEXTS = {
    "lgTitle_Remote_Connection": "%sRemote Connection",
    "lgLabel_Computer": "Computer",
    "lgLabel_Current_Password": "Current Password",
    "lgMsgGeneral_Unknown_Computer": "The computer %s cannot be found. Check its name, or type its address.",
    "lgMsgGeneral_Current_Password_Wrong": "The current password is not correct, so the password was not changed.",
    "lgMsgGeneral_Password_Not_Connected": "No timing server is connected, so the password cannot be changed.",
}
EXTRA_KEYS += list(SHELL_DIALOG_TEXTS)
PROSE_TEXTS.update(SHELL_DIALOG_TEXTS)

# What the track and track records dialogs show beyond the texts of their design: the unit label
# beside the photocell times (the label's room holds a unit, not words), the records dialog's
# subtitle, and the refusals of the mended checks of a length and of records files.
TRACK_TEXTS = {
    "lgHeader_MilliSeconds": "ms",
    "lgLabel_Track_Records_Special": "The best lap of each class on this track",
    "lgMsgGeneral_Track_Length_Too_Long":
        "The length %s is too long: a track can be at most 21474.83647 long, so nothing was created.",
    "lgMsgGeneral_Track_Record_File_Unreadable": "The file %s cannot be read (%s), so nothing was imported.",
    "lgMsgGeneral_Track_Record_File_Empty": "The file %s is empty, so nothing was imported.",
    "lgMsgGeneral_Track_Record_File_Too_Large":
        "The file %s is larger than %s bytes, which no track records file is, so nothing was imported.",
    "lgMsgGeneral_Track_Record_File_Damaged":
        "The file %s is damaged or is no track records file, so nothing was imported.",
    "lgMsgGeneral_Track_Record_File_Not_Written": "The file %s could not be written (%s).",
}
EXTRA_KEYS += [key for key in TRACK_TEXTS if key not in ("lgHeader_MilliSeconds", "lgLabel_Track_Records_Special")]
PROSE_TEXTS.update(TRACK_TEXTS)
# What the new-event wizard tells the operator when the server's add of the new event does not
# come back in time, and the lines under its page titles and follow-up choices, which the design
# names without a text (read from their names they would say "Event General Special").
SETUP_TEXTS = {
    "lgLabel_Event_General_Special": "Enter the name, sport, dates and print-out footers of the event",
    "lgLabel_Event_Track_Special": "Choose the track the event is held on, or add a new track",
    "lgLabel_Event_Finish_Special": "The event is created. Choose what to do next",
    "lgButton_Start_Group_Wizard_Special": "The group wizard starts and adds the first group with its runs.",
    "lgButton_Start_Copy_Event_Wizard_Special":
        "The copy wizard starts and copies groups, runs and competitors of an earlier event.",
    "lgMsgGeneral_Event_Not_Confirmed":
        "The timing server has not confirmed the new event %s in time, so the wizard cannot go on "
        "with its groups and runs. When the event appears in the event list, add them from there.",
    "lgLabel_Group_General_Special": "Enter the name and description of the new group",
    "lgLabel_Group_Competitor_Special": "Choose the group's competitors from the competitor database",
    "lgLabel_Group_Finish_Special": "The group is created. Choose what to do next",
    "lgLabel_Group_Note": "The group is held at the track of its event.",
    "lgLabel_Add_Competitors_Note": "Select competitors and add them with >>, or take them out with <<.",
    "lgButton_Start_New_Group_Wizard_Special": "The group wizard starts again and adds another group to the same event.",
    "lgLabel_Copy_Group_General_Special": "Choose the event whose groups are copied",
    "lgLabel_Copy_Group_Select_Special": "Tick the groups to copy and choose what they take along",
    "lgLabel_Copy_Group_Finish_Special": "The groups are copied with their runs, competitors and merges",
    "lgMsgGeneral_Group_Not_Confirmed":
        "The timing server has not confirmed every record of the group %s in time. Check its "
        "competitors and runs in the event list.",
    "lgMsgGeneral_Copy_Not_Confirmed":
        "The timing server has not confirmed every copied record in time. Check the copied groups, "
        "runs and merges in the event list.",
    "lgMsgGeneral_Copy_Skipped": "Not copied, since they were removed meanwhile: %s",
    "lgMsgGeneral_Copy_Failed": "Not copied: %s",
}
EXTRA_KEYS += [key for key in SETUP_TEXTS if key.startswith("lgMsg")]
PROSE_TEXTS.update(SETUP_TEXTS)

# The texts a list's print-out and the console's splash window show of the product itself, and
# what a console tells when the server it found has ended and could not be started again.
PRODUCT_TEXTS = {
    "lgLabel_Printed_With_Product": "Printed with Tarvex race timing",
    "lgLabel_Splash_Description": "Transponder race timing for motor racing and karting\nOperator console",
}
EXTRA_KEYS += list(PRODUCT_TEXTS)
PROSE_TEXTS.update(PRODUCT_TEXTS)
CONSOLE_TEXTS["lgMsgError_Server_Not_Running"] = (
    "The timing server is not running, and the console could not start it. Start the console again.")
PROSE_TEXTS.update(CONSOLE_TEXTS)
# The run settings dialog's notes beside its fields and rule values, the run schedule's subtitle
# (read from their names they would say "Short Name Note" or "Perc Best Tm"), and what the
# schedule's export tells the operator when its file cannot be written.
RUN_TEXTS = {
    "lgLabel_Short_Name_Note": "(at most 3 characters)",
    "lgLabel_Minimum_Laptime_Format": "(mm:ss)",
    "lgLabel_Time_Format": "(hh:mm)",
    "lgLabel_Perc_BestTm": "Percentage of the best lap time",
    "lgLabel_Perc_BestLaps": "Percentage of the leader's laps",
    "lgLabel_Schedule_Runs_Special": "The runs of the event in the order of their start times",
    "lgMsgGeneral_Export_Not_Written": "The file %s could not be written, so nothing was exported.",
}
EXTRA_KEYS += [key for key in RUN_TEXTS if key.startswith("lgMsg")]
PROSE_TEXTS.update(RUN_TEXTS)

# The template document's message for a template it cannot read, which the key list leaves out.
PRINT_TEXTS = {
    "lgMsgError_Unable_Open_File": "The template could not be opened:",
}
EXTRA_KEYS += list(PRINT_TEXTS)
PROSE_TEXTS.update(PRINT_TEXTS)

# The timing page's refusals that the design names without a text: a transponder switch with a
# competitor of several transponders, and clearing the results of a run being timed; and its
# notice of the passings of no run that came before a run was timed, which names the run.
TIMING_TEXTS = {
    "lgMsgError_Cannot_do_Transponder_Switch":
        "The competitor has more than one transponder: its transponder cannot be switched.",
    "lgMsgGeneral_Clear_While_Timing": "\"%s\" is being timed. Stop the run before you clear its results.",
    "lgLabel_Unrelated_Transponder_Details": "A transponder nobody holds has passed the line",
    "lgLabel_Passings_Before_Run": "%d passings before \"%s\" belong to no run",
}
EXTRA_KEYS += list(TIMING_TEXTS)
PROSE_TEXTS.update(TIMING_TEXTS)

# The lines under the titles and the notes of the championship, round, copy, backup, lineup,
# announcement and penalty windows, which the design names without a text (read from their names
# they would say "Pickup Results Special").
WINDOW_LINE_TEXTS = {
    "lgLabel_Add_Round_General_Page_Special": "Choose where the results of the new round come from",
    "lgLabel_Pickup_Results_Special": "Take the points of a run or merge timed on this server",
    "lgLabel_Load_Results_From_File_Message": "Read the results of the round from a points file",
    "lgLabel_Event_Results_Info": "Round",
    "lgLabel_Event_Results_Info_Special": "The name and date of the round and the results of its competitors",
    "lgLabel_Championship_Wizard_Special": "Name the championship and choose how its standings are counted",
    "lgLabel_Copy_Competitors_Special": "Choose the competitors to copy and where they go",
    "lgLabel_Create_a_Backup_Special": "Save the timing server's data in a backup",
    "lgLabel_Restore_a_Backup_Special": "Replace the timing server's data with a backup",
    "lgLabel_Make_Lineup_Special": "Put the field back in order after a caution",
    "lgLabel_Lineup_Info": "Lineup Proposal",
    "lgLabel_Lineup_Info_Lap": "Lineup Lap",
    "lgLabel_Lineup_Note": "The lineup is proposed when a caution or red flag is given in an oval race.",
    "lgLabel_Note_Announcements": "The announcements of the selected run, published with its results.",
    "lgLabel_Penalty_Info": "Enter the corrected values; the differences are kept as the competitor's correction",
    "lgLabel_Position_Penalty_Note": "A corrected position places the competitor there whatever its laps and time.",
    "lgLabel_Print_Championship_Info_Special": "Choose the championships and their layout",
    "lgLabel_Upload_Championship_Page_Special": "Publish championships on the online results service",
    "lgLabel_Championship_Account_Info": "The account of the online results service",
    "lgLabel_Starting_Grid_Editor_Special": "Arrange, print and export the starting grid",
}
PROSE_TEXTS.update(WINDOW_LINE_TEXTS)

# The merge wizard's texts that its design gives by position or in prose, and the list entries and
# labels that read from their names would say "Qualified None" or "Valid Count Merge".
MERGE_TEXTS = {
    "lgLabel_Select_Runs_Merges": "Select the runs or merges to merge",
    "lgLabel_Selected_Runs_Merges": "Selected runs and merges",
    "lgButton_Add_Selected_Item": ">>",
    "lgButton_Remove_Selected_Item": "<<",
    "lgLabel_Select_Class_to_include": "Select class(es) to include in merge",
    "lgButton_Same_Filter": "Use same filter for all runs/merges",
    "lgLabel_Select_Merge_Note": "Note: Double click on a run to include it into this merge.",
    "lgLabel_Max_Pos": "Highest position",
    "lgLabel_Min_Pos": "Lowest position",
    "lgLabel_Min_Points": "Least points",
    "lgLabel_Max_Points": "Most points",
    "lgLabel_Merge_Source_Removed": "(removed)",
    "lgLabel_Select_Requirement": "Qualification",
    "lgLabel_Select_Requirement_Special": "Choose the identifier and the qualification",
    "lgButton_Dont_keep_not_qualified": "Remove the competitors that do not qualify",
    "lgLabel_Valid_Count_Merge": "Best results that count",
    "lgLabel_Perc_BestTmTop": "Percentage of the average best lap time of the top",
    "lgCombo_QualifiedNone": "None",
    "lgCombo_QualifiedBestTimePerc": "Percentage of the best lap time",
    "lgCombo_QualifiedOnAverageBestTimePerc": "Percentage of the top's average best lap",
    "lgCombo_QualifiedLapPercUp": "Percentage of laps, rounded up",
    "lgCombo_QualifiedLapPercDown": "Percentage of laps, rounded down",
    "lgCombo_QualifiedOnPosition": "On position",
    "lgCombo_GroupCarRegistration": "Car registration",
    "lgCombo_GroupDriverRegistration": "Driver registration",
    "lgCombo_GroupCarClass": "Number and class",
    "lgCombo_GroupClass": "Class",
    "lgCombo_GroupFirstName": "First name",
    "lgCombo_GroupLastName": "Last name",
    "lgButton_Start_New_Merge_Wizard_Special":
        "The merge wizard opens again for the next merge of this event.",
}
EXTRA_KEYS += ["lgLabel_Merge_Source_Removed"]
PROSE_TEXTS.update(MERGE_TEXTS)

# The timing page's side windows: the restore list's and the scoreboard statistics' column
# headers, the scoreboard's line-setting labels and parity names, the print-out dialog's printer
# note, and the refusals of the scoreboard's checked numbers, which the design gives as plain texts.
TIMING_SIDE_TEXTS = {
    "lgHeader_Restore_Passing_Time": "Pass.Time",
    "lgHeader_Restore_Date": "Date",
    "lgHeader_Restore_Transponder": "Tran. No.",
    "lgHeader_Restore_ID": "ID",
    "lgHeader_Restore_Hits": "Hits",
    "lgHeader_Restore_Strength": "Str.",
    "lgHeader_Restore_Noise": "Noise",
    "lgLabel_Unassigned": "Unassigned",
    "lgLabel_No_Printer_Selected": "No printer selected",
    "lgLabel_Baudrate": "Baudrate",
    "lgLabel_Databits": "Databits",
    "lgLabel_Stopbits": "Stopbits",
    "lgLabel_Parity": "Parity",
    "lgLabel_Parity_None": "None",
    "lgLabel_Parity_Odd": "Odd",
    "lgLabel_Parity_Even": "Even",
    "lgLabel_Parity_Mark": "Mark",
    "lgLabel_Parity_Space": "Space",
    "lgHeader_Scoreboard_Rate": "Baudrate",
    "lgHeader_Scoreboard_In_Queue": "In Queue",
    "lgHeader_Scoreboard_Total_Sent": "Total Send",
    "lgMsgGeneral_Scoreboard_Port_Invalid":
        "The TCP port must be a number from 1 to 65535 (empty for none), so the settings were not changed.",
    "lgMsgGeneral_Scoreboard_Lines_Invalid":
        "The number of lines must be a number from 0 to 9999, so the settings were not changed.",
}
EXTRA_KEYS += list(TIMING_SIDE_TEXTS)
PROSE_TEXTS.update(TIMING_SIDE_TEXTS)
# The passing list's and the assignment dialog's refusals, which the design leaves without a text
# (a manual passing after a row without a time of day, no dummy transponder left), and the
# assignment dialog's headers.
PASSING_TEXTS = {
    # The keys are misspelt; read from their names the headers would be too.
    "lgLabel_Assing_a_Manual_Passing": "Assign a Manual Passing",
    "lgLabel_Assing_a_Photocell_Passing": "Assign a Photocell Passing",
    "lgMsgGeneral_Insert_Manual_No_Time":
        "The selected row has no time of day, so no manual passing can be inserted after it.",
    "lgMsgGeneral_No_Dummy_Transponder":
        "Every transponder number from 10000 up is taken, so the competitor cannot get one for this passing.",
}
EXTRA_KEYS += list(PASSING_TEXTS)
PROSE_TEXTS.update(PASSING_TEXTS)
# The lines under the side windows' titles and their messages, which the design names without a
# text (read from their names they would say "Hourly Printout Info Special").
TIMING_SIDE_LINE_TEXTS = {
    "lgLabel_Hourly_Printout_Info": "Automatic Print-outs",
    "lgLabel_Hourly_Printout_Info_Special": "Print the results of the race every few laps or minutes",
    "lglabel_Restore_Passings_Info":
        "The decoder sent these passings again after a gap in its passing numbers.",
    "lgLabel_Restore_Passings_Instructions":
        "Select the passings to restore and press Restore Passings. They are added to the run "
        "being timed, which the Run column names; a passing made before that run began goes to none "
        "and is left out. The others stay on offer.",
    "lgLabel_Change_Scoreboard_Settings_Extra": "How the scoreboards receive the live results",
    "lgMsgGeneral_Connect_to_a_decoder": "No decoder has been found yet. Do you want to connect to a decoder?",
    "lgMsgGeneral_Connection_Lost": "The connection to the decoder is lost.",
}
PROSE_TEXTS.update(TIMING_SIDE_LINE_TEXTS)
# The competitor import's labels of the eight additional fields (shown while no custom field
# names them) and its refusal of a template name.
IMPORT_TEXTS = {"lgLabel_Additional%d" % number: "Additional %d" % number for number in range(1, 9)}
IMPORT_TEXTS["lgMsgGeneral_Import_File_Too_Large"] = (
    "The file is larger than 64 MB, which no competitor file is, so nothing was imported.")
IMPORT_TEXTS["lgMsgGeneral_Template_Name_Refused"] = (
    "A template name must not be empty, \".\" or \"..\", longer than 491 characters, "
    "or hold \\ / : or control characters.")
EXTRA_KEYS += list(IMPORT_TEXTS)
# The import wizard's header lines and the explanations under its three source choices, which
# read from their names would say "Import Competitor File Special" or "Copy From Database Details".
IMPORT_TEXTS.update({
    "lgLabel_Import_Competitor_General_Page": "Import Competitors",
    "lgLabel_Import_Competitor_General_Page_Database": "Where the database's competitors come from",
    "lgLabel_Import_Competitor_General_Page_Group_Run": "Where the new competitors come from",
    "lgLabel_Copy_From_Database_Details": "Copy competitors of the competitor database",
    "lgLabel_Copy_From_Group_Run_Details": "Copy the competitors of another group or run",
    "lgLabel_Import_From_File_Details": "Read competitors from a text file with one competitor a line",
    "lgLabel_Import_Competitor_File": "Select the File",
    "lgLabel_Import_Competitor_File_Special": "The text file that holds the competitors",
    "lgLabel_Import_Group_Run": "Select a Group or Run",
    "lgLabel_Import_Group_Run_Special": "The group or run to copy from",
    "lgLabel_Import_Competitor_Format": "Column Format",
    "lgLabel_Import_Competitor_Format_Special": "The file's column of each field",
    "lgLabel_Import_Competitor_Create": "Select Competitors",
    "lgLabel_Import_Competitor_Create_Special": "Tick the competitors to import",
    "lgLabel_Import_Competitor_Finish_Page": "Import Finished",
    "lgLabel_Import_Competitor_Finish_Page_Special": "The imported competitors are shown in blue",
})
PROSE_TEXTS.update(IMPORT_TEXTS)
# The export wizards' header lines, the explanations under the competitor export's choices and
# the points export's note, which read from their names would say "Export General Page Special".
EXPORT_TEXTS = {
    "lgLabel_Export_Competitor_General_Page": "Export Competitors",
    "lgLabel_Export_Competitor_General_Page_Special": "The file the competitors are written to",
    "lgLabel_Export_Competitor_Create_Page": "Select Competitors",
    "lgLabel_Export_Competitor_Create_Page_Special": "Which competitors are written",
    "lgLabel_Export_Competitor_Finish_Page": "Export Finished",
    "lgLabel_Export_Competitor_Finish_Page_Special": "The competitors are in the file",
    "lgLabel_Export_Selected_Competitors": "The competitors selected in the list",
    "lgLabel_Export_All_Competitors": "Every competitor of the list",
    "lgLabel_Export_Database_Competitors": "Every competitor of the competitor database",
    "lgLabel_Export_Visible_Competitors": "The competitors the list shows with its class filter",
    "lgLabel_Competitors_Succesfully_Exported": "The competitors were exported.",
    "lgLabel_Export_General_Page": "Export Results",
    "lgLabel_Export_General_Page_Special": "The file and the columns to write",
    "lgLabel_Export_Finish_Page": "Export Finished",
    "lgLabel_Export_Finish_Page_Special": "The results are in the file",
    "lgLabel_ExportPoints_General_Page": "Export Points",
    "lgLabel_ExportPoints_General_Page_Special": "The file the round is written to",
    "lgLabel_ExportPoints_Finish_Page": "Export Points",
    "lgLabel_ExportPoints_Finish_Page_Special": "The round is made from the results",
    "lgLabel_Points_Export_Note":
        "The results are read from the timing server and written as a championship round. "
        "Finish is enabled once the round is made.",
}
PROSE_TEXTS.update(EXPORT_TEXTS)
# The upload wizard's headings and lines that read from their names would say "Login Special" or
# "Smart Upload Note"; the prepare page's first status line; the offline page's warning that the
# saved page carries the account, and the save page's refusal.
UPLOAD_WIZARD_TEXTS = {
    "lgLabel_Login_Special": "Log in to the online results service",
    "lgLabel_Select_Runs_Special": "Choose the runs and merges to publish",
    "lgLabel_Smart_Upload_Note":
        "The finished runs that were never uploaded and the finished merges of the event are ticked.",
    "lgLabel_Loading_Results_Special": "The results of the chosen runs and merges are read",
    "lgLabel_Preparing_Results": "Preparing the results",
    "lgLabel_Select_Upload_Method_Special": "Save the results as a page that uploads them later",
    "lgLabel_No_Internet_Connection_Detected":
        "The online results service could not be reached. The results are saved as a web page that "
        "uploads them when it is opened on a computer with an internet connection.",
    "lgLabel_Select_Upload_Location": "Save the upload page in",
    "lgLabel_Upload_File_Holds_Account":
        "The page holds the account's user name and password: keep it where only you can read it, "
        "and delete it once the results are uploaded.",
    "lgLabel_Saving_Data_Special": "The upload page is written",
    "lgLabel_Preparing_Data": "Writing the upload page...",
    "lgMsgError_Upload_File_Not_Saved": "The upload page could not be saved.",
    "lgLabel_Uploading_Data_Special": "The results go to the online results service",
    "lgLabel_Finished_Special": "The upload wizard has done its work",
    "lgLabel_Failed_Special": "The results were not published",
    "lgLabel_Upload_Finished": "The results were uploaded. The event's page on the service:",
    "lgLabel_Upload_Failed": "The results could not be uploaded.",
    "lgLabel_Upload_File_Finished":
        "The results were saved as %s. Open this page on a computer with an internet connection to "
        "upload them.",
    "lgLabel_Verifying_Username_Password": "Checking the user name and password...",
    "lgLabel_Invalid_Password": "The user name or the password is wrong.",
    "lgLabel_No_Organization": "This account is not an organisation's account.",
    "lgMsgGeneral_Select_Runs_to_Upload": "Tick at least one run or merge to upload.",
}
EXTRA_KEYS += ["lgLabel_Preparing_Results", "lgLabel_Upload_File_Holds_Account",
               "lgMsgError_Upload_File_Not_Saved"]
PROSE_TEXTS.update(UPLOAD_WIZARD_TEXTS)
# The decoder connection wizard's page titles and the lines under them, its list's MAC column,
# its check button and its questions, which the design names without a text (read from their names
# they would say "Connect Decoder Connection Special" or "EA").
DECODER_WIZARD_TEXTS = {
    "lgLabel_Connect_Decoder_Connection": "Decoder Connection",
    "lgLabel_Connect_Decoder_Connection_Special": "Choose the decoder to connect",
    "lgLabel_Connect_Decoder_Create_Page": "Decoder Information",
    "lgLabel_Connect_Decoder_Create_Page_Special": "The connected decoder and its time zone",
    "lgLabel_EA": "MAC Address",
    "lgButton_CheckForDecoderupdates": "Check for Decoder Updates",
    "lgMsgGeneral_Apply_Timezone": "Set the time base of the decoders to this time zone?",
    "lgMsgGeneral_Please_Select_Timezone": "Choose the time zone of the decoders' time base before you finish.",
    "lgMsgGeneral_Unable_to_Open_Com_Port":
        "The timing server could not open the COM port. Check that no other program uses it, then "
        "choose the port again.",
    "lgMsgGenaral_PowerOffDecoder": "Switch the decoder off?",
}
PROSE_TEXTS.update(DECODER_WIZARD_TEXTS)

# The column properties dialog: the caption its design gives, and the note its design spells out
# where the key alone would be read off.
COLUMN_EDITOR_TEXTS = {
    "lgCombo_Change_ColumnProps": "Column Properties",
    "lgLabel_White_Background_Note": "Note: white backgrounds are transparent",
}
EXTRA_KEYS += ["lgCombo_Change_ColumnProps"]
PROSE_TEXTS.update(COLUMN_EDITOR_TEXTS)

# The entries of a table's in-place colour and font combos, which the key list leaves out; the
# design says in words what each entry changes.
TABLE_COMBO_TEXTS = {
    "lgCombo_Header_FG": "Header Text Color",
    "lgCombo_Header_BG": "Header Background Color",
    "lgCombo_Data_FG": "Data Text Color",
    "lgCombo_Data_BG": "Data Background Color",
    "lgLabel_TextBorder": "Text Border Color",
    "lgCombo_Title": "Title",
}
EXTRA_KEYS += list(TABLE_COMBO_TEXTS)
PROSE_TEXTS.update(TABLE_COMBO_TEXTS)

# The live upload window's status line while it is switched on and sends nothing, and while the
# service keeps the switch off: what is missing, and where it is set.
LIVE_UPLOAD_TEXTS = {
    "lgMsgGeneral_Live_Upload_No_Service":
        "Live upload is off: the online results service at %s could not be reached. It is asked again "
        "when this window opens.",
    "lgMsgGeneral_Live_Upload_Not_Offered":
        "Live upload is off: the online results service at %s offers no live upload. It is asked again "
        "when this window opens.",
    "lgMsgGeneral_Live_Upload_No_Address":
        "Nothing is sent: the online results service at %s named no address for live results.",
    "lgMsgGeneral_Live_Upload_No_Feed":
        "Nothing is sent: no result feed comes from %s, port %d. The feed plug-in sends its sites from "
        "a TCP port of Config/Feedhost.ini; this window tries again every %d seconds.",
    "lgMsgGeneral_Live_Upload_No_Site_Yet":
        "Nothing is sent yet: the result feed of %s, port %d, has sent no site so far; the site named "
        "\"%s\" is uploaded.",
    "lgMsgGeneral_Live_Upload_No_Live_Site":
        "Nothing is sent: only the feed site named \"%s\" is uploaded, and the result feed of %s, port "
        "%d, sends %s. Name the site \"%s\" in Config/Feedhost.ini.",
    "lgMsgGeneral_Live_Upload_No_Account":
        "Nothing is sent: no account for the online results service is set. Enter it with Account "
        "Settings.",
}
EXTRA_KEYS += list(LIVE_UPLOAD_TEXTS)
PROSE_TEXTS.update(LIVE_UPLOAD_TEXTS)
# Refusals that the design leaves without a word: an import or a competitor whose group or run was
# removed meanwhile, a window no area of the program provides, and a round taken from results
# without points.
REFUSAL_TEXTS = {
    "lgMsgGeneral_Import_Target_Removed":
        "The group or run to import into was removed meanwhile, so no competitor was imported. "
        "Cancel the wizard and import into a group or run that exists.",
    "lgMsgGeneral_Competitor_Group_Removed":
        "The group of this competitor was removed while the editor was open, so the competitor "
        "was not stored.",
    "lgMsgGeneral_Competitor_Run_Removed":
        "The run of this competitor was removed while the editor was open, so the competitor was "
        "not stored.",
    "lgMsgGeneral_Competitor_Merge_Removed":
        "The merged result of this row was removed while the editor was open, so the row was not "
        "stored.",
    "lgTitle_Competitor_Not_Stored": "The Competitor Was Not Stored",
    "lgMsgError_Window_Not_Available": "The window %s is not part of this program, so it cannot be opened.",
    "lgTitle_Window_Not_Available": "This Window Is Not Available",
    "lgMsgGeneral_Round_Without_Points":
        "No points have been assigned to \"%s\" yet. A round keeps the points it is made with, so "
        "every competitor of this round would keep 0 points.\r\n\r\nAdd the round anyway?",
    "lgTitle_No_Points_Assigned": "No Points Assigned Yet",
}
EXTRA_KEYS += list(REFUSAL_TEXTS)
PROSE_TEXTS.update(REFUSAL_TEXTS)

# What a damaged print template's refusal says after the file's name: the record it stopped at
# and why.
TEMPLATE_TEXTS = {
    "lgMsgError_Template_Damaged_Start": "Its first record cannot be read: %s",
    "lgMsgError_Template_Damaged_Object": "Object %d of those on every page cannot be read: %s",
    "lgMsgError_Template_Damaged_Page": "Page %d cannot be read: %s",
    "lgMsgError_Template_Damaged_Page_Count":
        "The page count after the %d objects on every page cannot be read: %s",
    "lgMsgError_Template_Unknown_Type": "its type code %d names no kind of object",
    "lgMsgError_Template_Unknown_Type_On_Page": "object %d has the type code %d, which names no kind of object",
}
EXTRA_KEYS += list(TEMPLATE_TEXTS)
PROSE_TEXTS.update(TEMPLATE_TEXTS)

# A number typed into a field that cannot be read as one, and a points scheme the server did not
# store: the windows refuse or report them instead of keeping a part or losing the scheme.
ENTRY_TEXTS = {
    "lgMsgGeneral_Number_Not_Read":
        "%s: \"%s\" cannot be read as a number, so it was not taken. Type digits, with a point or "
        "the decimal sign of your regional settings before the decimals.",
    "lgMsgGeneral_Points_Scheme_Not_Saved":
        "The points scheme \"%s\" could not be saved on the server (%s).",
    "lgMsgGeneral_Points_Scheme_Not_Sent": "The points scheme \"%s\" could not be sent to the server.",
    "lgTitle_Points_Scheme_Not_Saved": "The Points Scheme Was Not Saved",
}
EXTRA_KEYS += list(ENTRY_TEXTS)
PROSE_TEXTS.update(ENTRY_TEXTS)

def words_from_name(name):
    """A readable text from a key's name: underscores and case changes become blanks."""
    name = name.rstrip(".:")
    parts = []
    for word in name.split("_"):
        if not word:
            continue
        if re.fullmatch(r"[kKMG]?Hz", word):
            parts.append(word)
            continue
        # Split "ActiveHeatWillNotAppear", "IPAddress", "ChampionshipFooter1", "2ndTransponder";
        # keep "F9".
        pieces = re.findall(r"[A-Z]+(?=[A-Z][a-z])|[A-Z]?[a-z]+|[A-Z]+\d*|\d+[a-z]*", word)
        parts.extend(pieces if pieces else [word])
    if not parts:
        return name or "?"
    text = " ".join(parts)
    return text[0].upper() + text[1:]


def conversions(text):
    """The printf conversions of a text, or None when it holds a '%' that is not one."""
    result = []
    i = 0
    while i < len(text):
        if text[i] != "%":
            i += 1
            continue
        m = re.compile(r"%([-+ #0]*)(\*|\d+)?(?:\.(\*|\d+))?(hh|h|ll|l|L|j|z|t)?([diouxXeEfFgGaAcs%])").match(text, i)
        if not m:
            return None
        if m.group(5) != "%":
            result.append(m.group(5))
        i = m.end()
    return result


def to_ansi(text):
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError:
        replacements = {"\u2212": "-", "\u2013": "-", "\u2014": "-", "\u2018": "'", "\u2019": "'",
                        "\u201c": '"', "\u201d": '"', "\u2026": "..."}
        return "".join(replacements.get(ch, ch) for ch in text).encode("cp1252", errors="replace")


def c_literal(data):
    out = ['"']
    previous_hex = False
    for byte in data:
        ch = chr(byte)
        if ch == "\\":
            piece = "\\\\"
        elif ch == '"':
            piece = '\\"'
        elif ch == "\n":
            piece = "\\n"
        elif ch == "\r":
            piece = "\\r"
        elif ch == "\t":
            piece = "\\t"
        elif ch == "?":
            piece = "\\?"  # no trigraphs
        elif 32 <= byte < 127:
            piece = ch
            if previous_hex and ch in "0123456789abcdefABCDEF":
                piece = '""' + ch  # end the hex escape before a hex digit
        else:
            out.append("\\x%02X" % byte)
            previous_hex = True
            continue
        previous_hex = False
        out.append(piece)
    out.append('"')
    return "".join(out)


ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TABLE_FOLDER = os.path.join(ROOT, "resources", "Languages", "English")
KEY_LIST = os.path.join(TABLE_FOLDER, "Keys.txt")
QUOTED_TEXTS = os.path.join(TABLE_FOLDER, "Quoted", "Texts.tsv")

# Keys whose quoted text in the design is only an example of what the window shows, not the text
# itself, so that a reviewed table may give the text: key -> why.
EXAMPLE_QUOTES = {}

# The language files written from a table of texts: (table, language file, file tag, language id,
# name).
LANGUAGE_FILES = [
    (os.path.join(ROOT, "resources", "Languages", "Deutsch.tsv"),
     os.path.join(ROOT, "resources", "Languages", "Deutsch.lang"), 1, 7, "Deutsch"),
]


class TableError(Exception):
    pass


def table_unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch != "\\":
            out.append(ch)
            i += 1
            continue
        if i + 1 >= len(text) or text[i + 1] not in "nrt\\":
            raise TableError("%s: '\\' must start \\n, \\r, \\t or \\\\" % where)
        out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\"}[text[i + 1]])
        i += 2
    return "".join(out)


def read_table(path, rows):
    """Adds the 'key<TAB>text' lines of one table to rows (key -> (text, where))."""
    with open(path, encoding="utf-8", newline="") as table:
        for number, line in enumerate(table.read().split("\n"), 1):
            line = line.rstrip("\r")
            where = "%s:%d" % (os.path.relpath(path, ROOT), number)
            if not line.strip() or line.startswith("#"):
                continue
            key, tab, text = line.partition("\t")
            if not tab or not re.fullmatch(r"lg[A-Za-z]*_\S*", key):
                raise TableError("%s: a line is 'key<TAB>text'" % where)
            if key in rows:
                raise TableError("%s: %s is given again (first at %s)" % (where, key, rows[key][1]))
            text = table_unescape(text, where)
            if not text:
                raise TableError("%s: %s has no text" % (where, key))
            rows[key] = (text, where)


def read_keys(path):
    """The key list: one key a line, in the file's order; '#' lines and empty lines are skipped."""
    keys, seen = [], {}
    with open(path, encoding="utf-8", newline="") as listing:
        for number, line in enumerate(listing.read().split("\n"), 1):
            line = line.rstrip("\r")
            where = "%s:%d" % (os.path.relpath(path, ROOT), number)
            if not line.strip() or line.startswith("#"):
                continue
            if not re.fullmatch(r"lg[A-Za-z]*_\S*", line):
                raise TableError("%s: a line is one key" % where)
            if line in seen:
                raise TableError("%s: %s is listed again (first at %s)" % (where, line, seen[line]))
            seen[line] = where
            keys.append(line)
    return keys


def read_tables(folder):
    rows = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.tsv"))):
        read_table(path, rows)
    return rows


def ansi_exact(text, where):
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError as error:
        raise TableError("%s: %r is not in code page 1252" % (where, text[error.start:error.end]))


def language_file_bytes(tag, language_id, name, entries):
    def counted(data):
        if len(data) > 1023:
            raise TableError("%r: a language file's string holds at most 1023 bytes" % data[:40])
        return len(data).to_bytes(4, "little") + data
    out = [tag.to_bytes(4, "little"), language_id.to_bytes(4, "little"), counted(name.encode("cp1252")),
           len(entries).to_bytes(4, "little")]
    for key, text in entries:
        out.append(counted(key))
        out.append(counted(text))
    return b"".join(out)


def write_language_files(english):
    """Writes every language file of LANGUAGE_FILES with one entry per key of `english` (key ->
    cp1252 bytes of its English text)."""
    for table, output, tag, language_id, name in LANGUAGE_FILES:
        rows = {}
        read_table(table, rows)
        entries = []
        for key, (text, where) in rows.items():
            if key.encode("ascii") not in english:
                raise TableError("%s: %s is no language key (renamed? carry its text to the new key)" %
                                 (where, key))
            kinds = conversions(text)
            if kinds is None or kinds != conversions(english[key.encode("ascii")].decode("cp1252")):
                raise TableError("%s: %s must hold the printf conversions of its English text" % (where, key))
        for key in sorted(english):
            text = rows.get(key.decode("ascii"))
            entries.append((key, ansi_exact(text[0], text[1]) if text else b""))
        with open(output, "wb") as out:
            out.write(language_file_bytes(tag, language_id, name, entries))


HEADER = """\
// Generated by scripts/gen_english_texts.py: do not edit; run the script again instead.
//
// The built-in English text of every language key, sorted by key in ascending byte order.

#include "common/EnglishTexts.h"

#include <algorithm>
#include <iterator>

namespace {

// clang-format off
constexpr CEnglishText kEnglishTexts[] = {
"""

FOOTER = """\
};
// clang-format on

}  // namespace

std::span<const CEnglishText> GetEnglishTexts() {
    return kEnglishTexts;
}

const char* FindEnglishText(std::string_view key) {
    const CEnglishText* end = kEnglishTexts + std::size(kEnglishTexts);
    const CEnglishText* found = std::lower_bound(
        kEnglishTexts, end, key,
        [](const CEnglishText& row, std::string_view k) { return std::string_view(row.key) < k; });
    if (found == end || std::string_view(found->key) != key)
        return nullptr;
    return found->text;
}
"""


DEFAULT_OUTPUT = os.path.join(ROOT, "common", "EnglishTexts.cpp")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=DEFAULT_OUTPUT,
                        help="the C++ table; the language files are written only with the default")
    parser.add_argument("--tables", default=TABLE_FOLDER, help="folder of the reviewed tables (*.tsv)")
    parser.add_argument("--report", action="store_true", help="list sources and derived texts")
    args = parser.parse_args()

    try:
        keys = read_keys(KEY_LIST)
        keys.extend(key for key in EXTRA_KEYS if key not in keys)
        key_set = set(keys)

        quoted = {}
        read_table(QUOTED_TEXTS, quoted)
        texts, sources = {}, {}
        for key, (text, where) in quoted.items():
            if key not in key_set:
                raise TableError("%s: %s is no language key" % (where, key))
            if key in PROSE_TEXTS:
                raise TableError("%s: %s has its text in PROSE_TEXTS as well" % (where, key))
            texts[key] = text
            sources[key] = where
    except TableError as error:
        sys.exit(str(error))
    for key, text in PROSE_TEXTS.items():
        if key in key_set:
            texts[key] = text
            sources[key] = "prose"

    try:
        table = read_tables(args.tables)
        for key, (text, where) in table.items():
            if key not in key_set:
                raise TableError("%s: %s is no language key" % (where, key))
            if texts.get(key) and key not in EXAMPLE_QUOTES:
                raise TableError("%s: the text of %s is quoted (%s): %r" % (where, key, sources[key], texts[key]))
            if conversions(text) is None:
                raise TableError("%s: %r holds a '%%' that is no conversion" % (where, text))
            ansi_exact(text, where)
            texts[key] = text
            sources[key] = where
    except TableError as error:
        sys.exit(str(error))

    derived = []
    for key in keys:
        if key not in texts or not texts[key]:
            prefix, _, name = key.partition("_")
            texts[key] = words_from_name(name)
            derived.append(key)

    for key, text in texts.items():
        if conversions(text) is None:
            sys.exit("%s: %r holds a '%%' that is no conversion" % (key, text))

    rows = sorted((key.encode("ascii"), to_ansi(texts[key])) for key in keys)
    with open(args.output, "w", encoding="ascii", newline="\n") as out:
        out.write(HEADER)
        for key, text in rows:
            out.write("    {%s, %s},\n" % (c_literal(key), c_literal(text)))
        out.write(FOOTER)
    if args.output == DEFAULT_OUTPUT:
        try:
            write_language_files(dict(rows))
        except TableError as error:
            sys.exit(str(error))

    print("%d keys, %d reviewed texts, %d quoted texts, %d from key names" %
          (len(keys), len(table), len(keys) - len(derived) - len(table), len(derived)), file=sys.stderr)
    if args.report:
        for key in sorted(sources):
            kind = "table " if key in table else "quoted"
            print("%s  %-55s %-16s %r" % (kind, key, sources[key], texts[key]))
        for key in derived:
            print("name    %-55s %r" % (key, texts[key]))


if __name__ == "__main__":
    main()
